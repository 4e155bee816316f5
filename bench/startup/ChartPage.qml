import QtQuick
import QtQuick.Controls
import QtCharts

// A page as the overview will show it: Qt Quick Controls around a line chart without axes or
// legend, an hour of CO2 readings.
Page {
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "Velmora"
            font.pixelSize: 18
        }
    }

    ChartView {
        anchors.fill: parent
        anchors.margins: 8
        legend.visible: false
        antialiasing: true

        ValueAxis {
            id: minutes
            visible: false
            min: 0
            max: 59
        }
        ValueAxis {
            id: ppm
            visible: false
            min: 400
            max: 1500
        }
        LineSeries {
            id: co2
            axisX: minutes
            axisY: ppm
            color: "#2e7d32"
            width: 2
        }
        Component.onCompleted: {
            for (let i = 0; i < 60; ++i)
                co2.append(i, 800 + 300 * Math.sin(i / 9))
        }
    }

    footer: Button {
        text: "Reload"
    }
}
