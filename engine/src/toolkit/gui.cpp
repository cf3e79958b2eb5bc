/*
 * Walks a tree of GUI objects to hand out events, move focus and draw. An event pass asks the
 * children first and stops at the first one that answers; an object's own handler runs only when
 * no child did. The answer then travels back up, and where its code takes focus, each ancestor
 * marks itself focused and clears its other branches. Drawing runs parent first, then children in
 * list order.
 */
#include <kov/gui.h>

namespace KOV {

namespace {
bool TakesFocus(u32 code) {
    return code == 2 || code == GUI_EVENT_CLICKED || code == 8 || code == GUI_EVENT_ACTIVATED;
}
}  // namespace

KC_GUI_OBJECT::KC_GUI_OBJECT(u32 id) : m_placement(new KC_PLACEMENT()) {
    m_event.m_id = id;
}

KC_GUI_OBJECT::~KC_GUI_OBJECT() {
    delete m_placement;
}

void KC_GUI_OBJECT::SetPosition(f32 x, f32 y, f32 z) {
    m_placement->SetPosition(x, y, z);
}

KC_GUI_EVENT* KC_GUI_OBJECT::Dispatch(KC_GUI_EVENT* (KC_GUI_OBJECT::*own)()) {
    // A disabled object silences its whole subtree, since its children are not asked either.
    if (m_enabled == 0) return nullptr;
    if (m_children.empty()) return (this->*own)();
    KC_GUI_EVENT* answer = nullptr;
    KC_GUI_OBJECT* answering = nullptr;
    for (KC_GUI_OBJECT* child : m_children) {
        answer = child->Dispatch(own);
        if (answer != nullptr) {
            answering = child;
            break;
        }
    }
    if (answer == nullptr) return (this->*own)();
    if (TakesFocus(answer->m_code)) {
        m_focused = 1;
        // The answering child is skipped because clearing it would undo the focus set further
        // down.
        for (KC_GUI_OBJECT* child : m_children) {
            if (child != answering) child->SetFocusTree(false);
        }
    }
    return answer;
}

KC_GUI_EVENT* KC_GUI_OBJECT::DispatchTick() {
    return Dispatch(&KC_GUI_OBJECT::Tick);
}
KC_GUI_EVENT* KC_GUI_OBJECT::DispatchEvent2() {
    return Dispatch(&KC_GUI_OBJECT::HandleEvent2);
}
KC_GUI_EVENT* KC_GUI_OBJECT::DispatchInput() {
    return Dispatch(&KC_GUI_OBJECT::HandleInput);
}
KC_GUI_EVENT* KC_GUI_OBJECT::DispatchEvent4() {
    return Dispatch(&KC_GUI_OBJECT::HandleEvent4);
}

void KC_GUI_OBJECT::DrawTree() {
    if (m_visible == 0) return;
    Draw();
    for (KC_GUI_OBJECT* child : m_children) child->DrawTree();
}

void KC_GUI_OBJECT::SetFocusTree(bool focused) {
    m_focused = focused ? 1 : 0;
    for (KC_GUI_OBJECT* child : m_children) child->SetFocusTree(focused);
}

}  // namespace KOV
