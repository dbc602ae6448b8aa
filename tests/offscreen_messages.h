// The offscreen platform cannot raise windows and says so each time a window asks for the
// focus back; that is the test platform talking, not the game.
#pragma once

#include <QString>
#include <QtGlobal>

namespace kodarashi::fakes {

inline QtMessageHandler& HandlerBeforeQuiet() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void DropRaiseRemarks(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support raise()"))) return;
    if (HandlerBeforeQuiet() != nullptr) HandlerBeforeQuiet()(type, context, message);
}

// In front of whatever handler is in place; everything else still reaches it.
inline void QuietOffscreenRaise() { HandlerBeforeQuiet() = qInstallMessageHandler(DropRaiseRemarks); }

}  // namespace kodarashi::fakes
