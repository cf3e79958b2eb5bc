#pragma once
/// The small retained GUI: nodes with a placement, visible/enabled/focused flags and children,
/// asked depth-first for events by the owner once per update.

#include <kov/matrix.h>
#include <kov/types.h>

#include <vector>

namespace KOV {

/// What a node answers a dispatcher: which control spoke and what happened.
struct KC_GUI_EVENT {
    u32 m_id = 0;
    u32 m_code = 0;
};

/// Event codes.
enum KC_GUI_EVENT_CODE : u32 {
    GUI_EVENT_NONE = 0,
    GUI_EVENT_CLICKED = 7,        ///< a text box was clicked inside
    GUI_EVENT_TEXT_CHANGED = 10,  ///< a character was inserted
    GUI_EVENT_ACTIVATED = 11,     ///< a text box reports its activation flag
};

/// Which control a node is.
enum KC_GUI_KIND : i32 {
    GUI_NODE = 0,
    GUI_LINEBOX = 4,
    GUI_PROGRESS_BAR = 5,
    GUI_ANIMATION_BAR = 6,
};

/// A node of the tree. Owns its placement; its children are borrowed (the owner appends and
/// deletes them).
class KC_GUI_OBJECT {
public:
    /// A visible, enabled, unfocused node answering with `id`, on a new placement of its own.
    explicit KC_GUI_OBJECT(u32 id);
    KC_GUI_OBJECT(const KC_GUI_OBJECT&) = delete;
    KC_GUI_OBJECT& operator=(const KC_GUI_OBJECT&) = delete;
    /// Frees the placement; the children stay with their owner.
    virtual ~KC_GUI_OBJECT();

    /// Per-update work (the caret blink); the node's event or null.
    virtual KC_GUI_EVENT* Tick() { return nullptr; }
    /// A second event slot no control uses.
    virtual KC_GUI_EVENT* HandleEvent2() { return nullptr; }
    /// Mouse and keyboard.
    virtual KC_GUI_EVENT* HandleInput() { return nullptr; }
    /// Activation.
    virtual KC_GUI_EVENT* HandleEvent4() { return nullptr; }
    /// Draws the node itself.
    virtual void Draw() {}
    /// Sets the own placement's position.
    virtual void SetPosition(f32 x, f32 y, f32 z = 0.0f);
    /// Resizes the control (nothing for a plain node).
    virtual void SetSize(i32, i32) {}
    /// The control's width in pixels (0 for a plain node).
    virtual f32 GetWidth() { return 0.0f; }
    /// The control's height in pixels (0 for a plain node).
    virtual f32 GetHeight() { return 0.0f; }

    /// Tick through the tree; the first answer found.
    KC_GUI_EVENT* DispatchTick();
    /// HandleEvent2 through the tree.
    KC_GUI_EVENT* DispatchEvent2();
    /// HandleInput through the tree.
    KC_GUI_EVENT* DispatchInput();
    /// HandleEvent4 through the tree.
    KC_GUI_EVENT* DispatchEvent4();
    /// Draws the node and then its children, when visible.
    void DrawTree();
    /// Sets the focus flag of the node and of every node below it.
    void SetFocusTree(bool focused);
    /// Appends a borrowed child.
    void AddChild(KC_GUI_OBJECT* child) { m_children.push_back(child); }

    KC_GUI_KIND m_kind = GUI_NODE;
    KC_GUI_EVENT m_event;
    u8 m_visible = 1;
    u8 m_enabled = 1;
    u8 m_focused = 0;
    KC_PLACEMENT* m_placement;
    std::vector<KC_GUI_OBJECT*> m_children;

protected:
    /// The node's answer: its event when its code is not 0.
    KC_GUI_EVENT* Answer() { return m_event.m_code != 0 ? &m_event : nullptr; }

private:
    KC_GUI_EVENT* Dispatch(KC_GUI_EVENT* (KC_GUI_OBJECT::*own)());
};

}  // namespace KOV
