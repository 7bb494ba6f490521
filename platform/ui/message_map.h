#pragma once
// The message map: a table from message, command or notification to a handler of the dialog
// class T. The table is searched from its first entry; the first match handles the message.
// A message without a match gets the dialog's default handling.
//
//   static const MessageMap<CMyDlg> map{
//       onPaint(&CMyDlg::OnPaint),
//       onCommand(32774, &CMyDlg::OnOpen),
//       onNotify(1037, NM_RELEASEDCAPTURE, &CMyDlg::OnSeekRelease),
//   };

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace platform::ui {

template <class T>
struct MessageEntry {
    MessageKind kind;
    int id;    // -1: any
    int code;  // -1: any
    std::function<void(T&, const Message&, std::intptr_t& result)> handler;

    bool matches(const Message& m) const
    {
        return m.kind == kind && (id == -1 || m.id == id) && (code == -1 || m.code == code);
    }
};

template <class T>
class MessageMap {
public:
    MessageMap(std::initializer_list<MessageEntry<T>> entries) : m_entries(entries) {}

    // True when an entry handled `m`.
    bool dispatch(T& self, const Message& m, std::intptr_t& result) const
    {
        for (const MessageEntry<T>& e : m_entries) {
            if (e.matches(m)) {
                e.handler(self, m, result);
                return true;
            }
        }
        return false;
    }

    const std::vector<MessageEntry<T>>& entries() const { return m_entries; }

private:
    std::vector<MessageEntry<T>> m_entries;
};

// A command: menu item, accelerator or a control's click (BN_CLICKED).
template <class T>
MessageEntry<T> onCommand(int id, void (T::*fn)())
{
    return {MessageKind::Command, id, BN_CLICKED, [fn](T& t, const Message&, std::intptr_t&) { (t.*fn)(); }};
}

// A command with a given notification code (for instance EN_CHANGE from an edit).
template <class T>
MessageEntry<T> onControl(int id, int code, void (T::*fn)())
{
    return {MessageKind::Command, id, code, [fn](T& t, const Message&, std::intptr_t&) { (t.*fn)(); }};
}

// A notification whose handler sets the result.
template <class T>
MessageEntry<T> onNotify(int id, int code, void (T::*fn)(std::intptr_t& result))
{
    return {MessageKind::Notify, id, code, [fn](T& t, const Message&, std::intptr_t& r) { (t.*fn)(r); }};
}

// An entry that takes the message and does nothing (result 0).
template <class T>
MessageEntry<T> noAction(MessageKind kind, int id = -1, int code = -1)
{
    return {kind, id, code, [](T&, const Message&, std::intptr_t& r) { r = 0; }};
}

template <class T>
MessageEntry<T> onCommandUpdate(int id, void (T::*fn)())
{
    return {MessageKind::CommandUpdate, id, -1, [fn](T& t, const Message&, std::intptr_t&) { (t.*fn)(); }};
}

template <class T>
MessageEntry<T> onPaint(void (T::*fn)())
{
    return {MessageKind::Paint, -1, -1, [fn](T& t, const Message&, std::intptr_t&) { (t.*fn)(); }};
}

template <class T>
MessageEntry<T> onClose(void (T::*fn)())
{
    return {MessageKind::Close, -1, -1, [fn](T& t, const Message&, std::intptr_t&) { (t.*fn)(); }};
}

// The icon shown while the window is dragged.
template <class T>
MessageEntry<T> onQueryDragIcon(Icon (T::*fn)())
{
    return {MessageKind::QueryDragIcon, -1, -1, [fn](T& t, const Message&, std::intptr_t& r) {
                t.setQueriedDragIcon((t.*fn)());
                r = 1;
            }};
}

template <class T>
MessageEntry<T> onChar(void (T::*fn)(char32_t ch))
{
    return {MessageKind::Char, -1, -1,
            [fn](T& t, const Message& m, std::intptr_t&) { (t.*fn)(static_cast<char32_t>(m.param)); }};
}

template <class T>
MessageEntry<T> onTimer(void (T::*fn)(int id))
{
    return {MessageKind::Timer, -1, -1, [fn](T& t, const Message& m, std::intptr_t&) { (t.*fn)(m.id); }};
}

template <class T>
MessageEntry<T> onShowWindow(void (T::*fn)(bool show))
{
    return {MessageKind::ShowWindow, -1, -1, [fn](T& t, const Message& m, std::intptr_t&) { (t.*fn)(m.param != 0); }};
}

// The right mouse button on the window (outside its edits), with the screen point.
template <class T>
MessageEntry<T> onContextMenu(void (T::*fn)(Point screen))
{
    return {MessageKind::ContextMenu, -1, -1,
            [fn](T& t, const Message& m, std::intptr_t&) { (t.*fn)(m.screenPoint()); }};
}

// Any message of `kind` to a plain handler.
template <class T>
MessageEntry<T> onMessage(MessageKind kind, void (T::*fn)())
{
    return {kind, -1, -1, [fn](T& t, const Message&, std::intptr_t&) { (t.*fn)(); }};
}

}  // namespace platform::ui
