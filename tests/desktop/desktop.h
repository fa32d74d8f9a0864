#pragma once

#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <optional>

namespace zelq::test {

// The desktop as a person meets it: the X server and the window manager the test runs on
// (tests/desktop/on_desktop.sh), driven and read through the standard X tools. Pointer and
// keys go through the server's input, so the window manager sees them as it sees a person's.
namespace Desktop {

// Runs an X tool and returns its standard output. Window events keep flowing meanwhile: the
// tool may be waiting for this very program (a clipboard request, a window to appear).
inline QString Run(const QString &tool, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.setProgram(tool);
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(5000))
        qFatal("%s could not be started", qPrintable(tool));
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000))
        qFatal("%s did not end", qPrintable(tool));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Pointer and keys, all in one run of xdotool: e.g. {"mousemove", "10", "20", "click", "3"}.
inline void Input(const QStringList &actions)
{
    Run(QStringLiteral("xdotool"), actions);
    // The server has the input; let the program and the window manager act on it.
    QTest::qWait(60);
}

inline QStringList At(QPoint global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

inline QPoint CentreOf(const QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); }

// A click as a person makes it: the button held for a moment.
inline QStringList ClickActions(int button)
{
    return {QStringLiteral("mousedown"), QString::number(button),   QStringLiteral("sleep"),
            QStringLiteral("0.1"),       QStringLiteral("mouseup"), QString::number(button)};
}

inline void Click(QPoint global, int button = 1) { Input(At(global) + ClickActions(button)); }

inline void Keys(const QString &keys) { Input({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}); }

// The title bar text of a client window, as the window manager reads it.
inline QString Title(WId window)
{
    const QString line = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                       QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")})
                             .trimmed();
    const qsizetype first = line.indexOf(u'"');
    if (first < 0)
        return {};
    QString text = line.mid(first + 1);
    text.chop(1);
    return text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
        .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// Where the X server shows a window: the top left corner of its client area on the screen.
inline std::optional<QPoint> Position(WId window)
{
    const QString text = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    static const QRegularExpression corner(
        QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+)"));
    const QRegularExpressionMatch match = corner.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

// The frame the window manager has put around a client window (_NET_FRAME_EXTENTS: left,
// right, top, bottom), or nothing while it has set none.
inline std::optional<QMargins> FrameExtents(WId window)
{
    const QString line =
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
                                      QStringLiteral("_NET_FRAME_EXTENTS")});
    static const QRegularExpression extents(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch match = extents.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                    match.captured(4).toInt());
}

// The window ids listed in a root property like _NET_CLIENT_LIST_STACKING, in its order.
inline QList<WId> RootWindowList(const QString &property)
{
    const QString line = Run(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    QList<WId> windows;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch &match : id.globalMatch(line))
        windows.append(WId(match.captured().toULongLong(nullptr, 16)));
    return windows;
}

// The desktop's work area as the window manager announces it (_NET_WORKAREA of the first
// desktop): the screen less its panels.
inline QRect WorkArea()
{
    const QString line = Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    static const QRegularExpression area(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch match = area.match(line);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt()};
}

// The managed windows from the bottom to the top.
inline QList<WId> Stacking() { return RootWindowList(QStringLiteral("_NET_CLIENT_LIST_STACKING")); }

// The clipboard's text as another program gets it.
inline QString ClipboardText()
{
    return Run(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
}

// Another program puts `text` on the clipboard.
inline void SetClipboardText(const QString &text)
{
    // xclip stays in the background to serve the text until someone else owns the clipboard.
    QProcess::execute(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("printf '%s' \"$0\" | xclip -selection clipboard -i >/dev/null 2>&1"), text});
}

} // namespace Desktop

} // namespace zelq::test
