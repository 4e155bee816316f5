import QtQuick
import Velmora
import Velmora.Texts
import Velmora.KitSamples as Samples

// A layout with one misspelling of each kind; the layout checker must report every one.
Rectangle {
    id: root
    required property Samples.KitSamplePage page

    LinkLabel { element: root.page.forgotPasswrd }                    // an element of the page
    Text { text: root.page.forgotPassword.Txt }                       // a property of an element
    MouseArea { onClicked: root.page.forgotPassword.Tapp() }           // a call in a handler
    Text { text: AppResources.STR_LOGN }                              // a text key
    TextInputLayout { hnt: "mail address" }                           // a property of a control
    Lable { }                                                         // an element type
    ItemsListView {
        element: root.page.listView
        delegate: Text {
            id: row
            required property Samples.SampleRow item
            text: row.item.Titel                                      // a property of a row
        }
    }
}
