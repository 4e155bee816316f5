#include "Elements.h"
#include "DebugLog.h"

#include <stdexcept>

namespace Velmora::Kit {

#define VELMORA_SETTER(Class, Name, Type, member)                                                            \
    void Class::Set##Name(Type v)                                                                            \
    {                                                                                                        \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        emit Name##Changed();                                                                                \
    }

View::View(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

VELMORA_SETTER(View, IsVisible, bool, visible_)
VELMORA_SETTER(View, IsEnabled, bool, enabled_)
VELMORA_SETTER(View, Opacity, qreal, opacity_)
void View::SetBackgroundColor(const QColor& c)
{
    const QColor next = c.isValid() ? c : QColor(Qt::transparent); // unset: the layout's default
    if (background_ == next)
        return;
    background_ = next;
    emit BackgroundColorChanged();
}

void View::SetMargin(qreal left, qreal top, qreal right, qreal bottom)
{
    margin_ = {left, top, right, bottom};
    emit MarginChanged();
}

VELMORA_SETTER(Label, Text, const QString&, text_)
VELMORA_SETTER(Label, TextColor, const QColor&, textColor_)
VELMORA_SETTER(Label, FontSize, const QString&, fontSize_)
VELMORA_SETTER(Label, IsBold, bool, bold_)
VELMORA_SETTER(Label, HorizontalTextAlignment, const QString&, alignment_)

VELMORA_SETTER(Button, Text, const QString&, text_)
VELMORA_SETTER(Button, TextColor, const QColor&, textColor_)
VELMORA_SETTER(Button, ImageSource, const QString&, image_)

void Button::Click()
{
    if (IsEnabled() && IsVisible())
        ReportErrors("Button.Clicked", [this] { emit Clicked(); });
}

void Entry::Complete()
{
    ReportErrors("Entry.Completed", [this] { emit Completed(); });
}

void Entry::SetText(const QString& t)
{
    const QString next = maxLength_ >= 0 ? t.left(maxLength_) : t;
    if (next == text_)
        return;
    const QString old = text_;
    text_ = next;
    emit TextChanged(old, text_);
}

VELMORA_SETTER(Entry, Placeholder, const QString&, placeholder_)
VELMORA_SETTER(Entry, IsPassword, bool, password_)
VELMORA_SETTER(Entry, MaxLength, int, maxLength_)
VELMORA_SETTER(Entry, Keyboard, Kit::Keyboard, keyboard_)

void Switch::SetIsToggled(bool v)
{
    if (toggled_ == v)
        return;
    toggled_ = v;
    emit Toggled(v);
}

void CheckBox::SetIsChecked(bool v)
{
    if (checked_ == v)
        return;
    checked_ = v;
    emit CheckedChanged(v);
}

VELMORA_SETTER(Image, Source, const QString&, source_)

void ListView::SetItemsSource(const QVariantList& items)
{
    items_ = items;
    const bool hadSelection = selectedIndex_ >= 0;
    selectedIndex_ = -1;
    emit ItemsSourceChanged();
    if (hadSelection)
        emit SelectedItemChanged();
}

VELMORA_SETTER(ListView, TabIndex, int, tabIndex_)

void ListView::Select(int index)
{
    if (index < -1 || index >= items_.size())
        throw std::out_of_range("ListView.Select: no row " + std::to_string(index));
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    emit SelectedItemChanged();
    emit ItemSelected(SelectedItem(), index);
}

void ListView::SelectRow(int index)
{
    ReportErrors("ListView.ItemSelected", [this, index] { Select(index); });
}

VELMORA_SETTER(BusyIndicator, IsBusy, bool, busy_)

void ComboBox::SetItemsSource(const QVariantList& items)
{
    items_ = items;
    const bool hadSelection = selectedIndex_ >= 0;
    selectedIndex_ = -1;
    emit ItemsSourceChanged();
    if (hadSelection)
        emit SelectedItemChanged();
}

void ComboBox::SetSelectedIndex(int index)
{
    if (index < -1 || index >= items_.size())
        throw std::out_of_range("ComboBox.SelectedIndex: no item " + std::to_string(index));
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    emit SelectedItemChanged();
    emit SelectionChanged(SelectedItem(), index);
}

void ComboBox::SelectRow(int index)
{
    ReportErrors("ComboBox.SelectionChanged", [this, index] { SetSelectedIndex(index); });
}

#undef VELMORA_SETTER

} // namespace Velmora::Kit
