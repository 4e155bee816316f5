import QtQuick
import Velmora
import Velmora.Kit

// A label made of spans (its element's FormattedText), each with its own colour, size, weight
// and decoration; a span that is tapped (IsTappable) is a link, and a click on it taps that span
// only. A label without spans shows its Text.
Text {
    id: label
    property LabelElement element: null
    readonly property FormattedStringElement spans: label.element ? label.element.FormattedText : null

    function escaped(text: string): string {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }
    function html(revision: int): string {
        if (!label.spans)
            return label.escaped(label.element ? label.element.Text : "")
        let out = ""
        const list = label.spans.Spans
        for (let i = 0; i < list.length; ++i) {
            const span = list[i]
            if (span.Text === "\n" || span.Text === "\r\n") {
                out += "<br/>"
                continue
            }
            let style = "color:" + Style.pick(span.TextColor, label.color) + ";"
            if (span.FontSize !== "")
                style += "font-size:" + Style.fontSize(span.FontSize) + "px;"
            if (span.IsBold)
                style += "font-weight:bold;"
            style += "text-decoration:" + (span.TextDecorations === "Underline" ? "underline"
                                         : span.TextDecorations === "Strikethrough" ? "line-through" : "none") + ";"
            const text = label.escaped(span.Text).replace(/\r?\n/g, "<br/>")
            out += span.IsTappable ? "<a href=\"span:" + i + "\" style=\"" + style + "\">" + text + "</a>"
                                   : "<span style=\"" + style + "\">" + text + "</span>"
        }
        return out
    }

    textFormat: Text.RichText
    text: label.html(label.spans ? label.spans.Revision : 0)
    wrapMode: Text.Wrap
    visible: label.element ? label.element.IsVisible : true
    enabled: label.element ? label.element.IsEnabled : true
    color: label.element ? Style.pick(label.element.TextColor, Style.color("Text")) : Style.color("Text")
    font.pixelSize: Style.fontSize(label.element ? label.element.FontSize : "Default")
    font.bold: label.element ? label.element.IsBold : false
    horizontalAlignment: !label.element || label.element.HorizontalTextAlignment === "Start" ? Text.AlignLeft
                       : label.element.HorizontalTextAlignment === "Center" ? Text.AlignHCenter : Text.AlignRight

    onLinkActivated: (link) => {
        if (label.spans && link.startsWith("span:"))
            label.spans.TapSpan(parseInt(link.substring(5)))
    }
    HoverHandler {
        cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
