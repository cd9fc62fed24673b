#pragma once

#include <QColor>

// What a panel's message line reports. The caller says which kind a message is; the colour follows
// from the kind alone, never from the words.
enum class MessageKind
{
    Plain,   // a prompt, a question, work under way
    Warning, // a refusal or a failure
    Success  // something done
};

namespace Messages {

// Text colours on the panels' grey: the warning's dark red and the success's dark green stay
// readable on it, and neither looks like the plain text.
inline QColor color(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return {176, 24, 24};
    case MessageKind::Success:
        return {22, 112, 44};
    case MessageKind::Plain:
        break;
    }
    return {40, 44, 52};
}

// The colour of a label that acts when clicked.
inline QColor linkColor()
{
    return {0, 86, 179};
}

} // namespace Messages
