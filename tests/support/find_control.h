#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <initializer_list>

namespace zelq::test {

// The control named `name` among the children of `window` at any depth, as a person finds it
// on screen: by what it is, not by the window's members. A missing control (renamed, or of
// another class) ends the test run at once, naming it, rather than failing later on a null
// pointer.
template <typename Control>
Control *FindControl(const QObject &window, const QString &name)
{
    auto *control = window.findChild<Control *>(name);
    if (!control)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), Control::staticMetaObject.className(),
               qPrintable(name));
    return control;
}

template <typename Control>
Control *FindControl(const QObject *window, const QString &name)
{
    return FindControl<Control>(*window, name);
}

// The controls named `names`, in that order.
template <typename Control>
QList<Control *> FindControls(const QObject &window, std::initializer_list<QString> names)
{
    QList<Control *> controls;
    for (const QString &name : names)
        controls.append(FindControl<Control>(window, name));
    return controls;
}

} // namespace zelq::test
