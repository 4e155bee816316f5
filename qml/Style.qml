pragma Singleton
import QtQuick
import Velmora.Kit

// Named font sizes and colours, defined once for every layout. Named colours ("White",
// "SteelBlue", ...) are the same in both themes; the roles below them ("PageBackground", "Text",
// "ChartBackground", ...) follow the theme of the moment (Theme.IsDark), and every binding that
// asks for one is evaluated again when it changes.
QtObject {
    readonly property var fontSizes: ({
        "Micro": 11, "Small": 13, "Medium": 17, "Large": 22, "Header": 30,
        "Title": 24, "Subtitle": 19, "Caption": 12, "Default": 14
    })
    readonly property var namedColors: ({
        "White": "#ffffff", "Black": "#000000", "LightGray": "#d3d3d3", "Gray": "#808080",
        "DarkGray": "#a9a9a9", "SteelBlue": "#4682b4", "Red": "#ff0000", "Transparent": "#00000000",
        "WhiteSmoke": "#f5f5f5", "OrangeRed": "#ff4500"
    })
    readonly property var lightColors: ({
        "DetailBar": "#15133c", "FlyoutBackground": "#43425d", "BusyOverlay": "#808080",
        "BarText": "#ffffff", "DialogDim": "#80000000",
        "PageBackground": "#ffffff", "Text": "#000000", "SecondaryText": "#808080",
        "ChartBackground": "#ffffff", "ChartLine": "#000000", "Outline": "#808080",
        "Accent": "#4682b4", "Error": "#ff0000", "BusySpinner": "#ffffff",
        "ScrollBarThumb": "#cccccc", "ScrollBarHovered": "#66000000", "ScrollBarPressed": "#99000000",
        "ScrollBarTrack": "#f2f2f2"
    })
    readonly property var darkColors: ({
        "DetailBar": "#15133c", "FlyoutBackground": "#43425d", "BusyOverlay": "#808080",
        "BarText": "#ffffff", "DialogDim": "#80000000",
        "PageBackground": "#000000", "Text": "#ffffff", "SecondaryText": "#a9a9a9",
        "ChartBackground": "#000000", "ChartLine": "#000000", "Outline": "#a9a9a9",
        "Accent": "#4682b4", "Error": "#ff4500", "BusySpinner": "#ffffff",
        "ScrollBarThumb": "#767676", "ScrollBarHovered": "#66ffffff", "ScrollBarPressed": "#99ffffff",
        "ScrollBarTrack": "#171717"
    })
    readonly property bool dark: Theme.IsDark
    readonly property int barHeight: 48
    readonly property int flyoutWidth: 280

    function fontSize(name: string): int {
        const v = fontSizes[name]
        return v === undefined ? fontSizes["Default"] : v
    }
    // A named colour, else a role of the current theme; black for an unknown name.
    function color(name: string): color {
        const named = namedColors[name]
        if (named !== undefined)
            return named
        const themed = (dark ? darkColors : lightColors)[name]
        return themed === undefined ? namedColors["Black"] : themed
    }
    // The design's AppThemeBinding: one colour in the light theme, one in the dark (a binding
    // that calls it follows the theme).
    function themed(lightColor: color, darkColor: color): color {
        return dark ? darkColor : lightColor
    }
    // A colour that the page code left unset arrives as transparent black.
    function pick(c, fallback) {
        return (c !== undefined && c !== null && c.a > 0) ? c : fallback
    }
}
