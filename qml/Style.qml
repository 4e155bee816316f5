pragma Singleton
import QtQuick

// Named font sizes and colours, defined once for every layout.
QtObject {
    readonly property var fontSizes: ({
        "Micro": 11, "Small": 13, "Medium": 17, "Large": 22, "Header": 30,
        "Title": 24, "Subtitle": 19, "Caption": 12, "Default": 14
    })
    readonly property var colors: ({
        "White": "#ffffff", "Black": "#000000", "LightGray": "#d3d3d3", "Gray": "#808080",
        "DarkGray": "#a9a9a9", "SteelBlue": "#4682b4", "Red": "#ff0000", "Transparent": "#00000000",
        "DetailBar": "#15133c", "FlyoutBackground": "#43425d", "BusyOverlay": "#808080",
        "PageBackground": "#ffffff", "BarText": "#ffffff", "DialogDim": "#80000000"
    })
    readonly property int barHeight: 48
    readonly property int flyoutWidth: 280

    function fontSize(name) {
        const v = fontSizes[name]
        return v === undefined ? fontSizes["Default"] : v
    }
    function color(name) {
        const v = colors[name]
        return v === undefined ? colors["Black"] : v
    }
    // A colour that the page code left unset arrives as transparent black.
    function pick(c, fallback) {
        return (c !== undefined && c !== null && c.a > 0) ? c : fallback
    }
}
