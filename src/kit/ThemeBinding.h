#pragma once
#include "Theme.h"

#include <QObject>
#include <type_traits>

namespace Velmora::Kit {

// The design's AppThemeBinding for values page code sets: one value in the light theme, one in
// the dark, applied now and again whenever the theme changes (the user's choice or the desktop's)
// for as long as `target` lives. Layouts do the same with Style.themed(light, dark).
//   AppThemeBinding::Bind(&PageTitle, &Label::SetTextColor, QColor(Qt::black), QColor(Qt::white));
class AppThemeBinding {
public:
    template <class Target, class Owner, class Arg>
    requires std::is_base_of_v<Owner, Target> && std::is_base_of_v<QObject, Target>
    static QMetaObject::Connection Bind(Target* target, void (Owner::*setter)(Arg), std::decay_t<Arg> light,
                                        std::decay_t<Arg> dark)
    {
        auto apply = [target, setter, light, dark] { (target->*setter)(Theme::IsDark() ? dark : light); };
        apply();
        return QObject::connect(Theme::Instance(), &Theme::Changed, target, apply);
    }
};

} // namespace Velmora::Kit
