#pragma once
#include <QList>
#include <QString>
#include <functional>

namespace Velmora::Kit {

class Page;

// Every page type that has a layout, with a way to make one for the layout check (the test that
// loads every layout with its real page and fails on any warning). A page joins with one line
// in its .cpp file:
//   VELMORA_PAGE_TYPE(SignUpPage)                                  // default constructor
//   VELMORA_PAGE_TYPE_MADE_BY(SignUpPage, [] { return new SignUpPage(true); })
// The factory runs with a loaded Kit::Application (stores in memory) and no network; it may
// fill the page (rows, texts) so that every part of its layout shows.
class PageTypes {
public:
    using Factory = std::function<Page*()>;
    struct Entry {
        QString name;
        Factory make;
    };
    // Returns true, for use in a static initialiser. A second entry of one name replaces the first.
    static bool Register(const QString& name, Factory make);
    static QList<Entry> All();
};

} // namespace Velmora::Kit

#define VELMORA_PAGE_TYPE_MADE_BY(Type, ...)                                                                 \
    namespace {                                                                                              \
    [[maybe_unused]] const bool velmoraPageType_##Type =                                                     \
        ::Velmora::Kit::PageTypes::Register(QStringLiteral(#Type), __VA_ARGS__);                             \
    }

#define VELMORA_PAGE_TYPE(Type)                                                                              \
    VELMORA_PAGE_TYPE_MADE_BY(Type, []() -> ::Velmora::Kit::Page* { return new Type(); })
