/*
 * Plays a render device without drawing. The recorded calls go through Record, which counts them
 * and, while copies are kept, appends an entry that the calling method fills with its arguments.
 * The fault switches are looked at after that, so a call that fails is in the log too. Textures
 * are heap objects without pixels, counted from NewTexture to ReleaseTexture, and pictures are the
 * 17-byte headers that MakeFakeImage writes and the image methods read back.
 */
#include <kov_testing/recording_device.h>

#include <kov/render.h>
#include <kov/window.h>

#include <cstring>

namespace KOV {

namespace {

constexpr char kMagic[8] = {'K', 'O', 'V', 'I', 'M', 'G', '0', '1'};
// The 9 bytes after the magic are the width at offset 8, the height at 12 and the flag for
// decoding at 16, so 8 + 9 = 17. The offsets are written out by hand below and must change
// together with this.
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 9;

struct RECORDED_TEXTURE final : KC_DEVICE_TEXTURE {};

// Copied byte by byte because the span may not be aligned for a u32. The value is in the machine's
// own byte order, as MakeFakeImage writes it.
u32 ReadU32(const std::byte* p) {
    u32 value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

}  // namespace

// With decodes false the header still reads well, so GetImageInfo succeeds and the failure comes
// only from CreateTextureFromImage. For a bad header a test has to change the magic or shorten the
// bytes.
std::vector<std::byte> MakeFakeImage(u32 width, u32 height, bool decodes) {
    std::vector<std::byte> bytes(kHeaderSize);
    std::memcpy(bytes.data(), kMagic, sizeof(kMagic));
    std::memcpy(bytes.data() + 8, &width, sizeof(width));
    std::memcpy(bytes.data() + 12, &height, sizeof(height));
    bytes[16] = decodes ? std::byte{1} : std::byte{0};
    return bytes;
}

void SendHeldDraws(KC_RENDER& render) {
    render.Flush();
    // A frame is still open here, so the device is told to fill what is pending and the frame is
    // left for the caller to end.
    if (render.m_frame_closed == 0) {
        if (KC_RENDER_DEVICE* device = render.GetDevice()) device->FillPending();
        return;
    }
    // EndFrame belongs only to a frame that BeginFrame really started, which it tells by returning
    // 1.
    if (render.BeginFrame() == 1) render.EndFrame();
}

KC_RECORDING_DEVICE::~KC_RECORDING_DEVICE() = default;

// The count goes up before m_keep_copies is looked at, so Count is right with copies off. The
// pointer leads into m_calls, where the next recorded call may move the entries: fill it at once
// and don't store it. Null means there is nothing to fill.
KC_RECORDED_CALL* KC_RECORDING_DEVICE::Record(KC_DEVICE_CALL call) {
    ++m_counts[static_cast<std::size_t>(call)];
    if (!m_keep_copies) return nullptr;
    KC_RECORDED_CALL& recorded = m_calls.emplace_back();
    recorded.m_call = call;
    return &recorded;
}

// The pointers lead into m_calls, so they hold only until the next recorded call or ForgetCalls.
// Ask again after either.
std::vector<const KC_RECORDED_CALL*> KC_RECORDING_DEVICE::Calls(KC_DEVICE_CALL call) const {
    std::vector<const KC_RECORDED_CALL*> found;
    for (const KC_RECORDED_CALL& c : m_calls)
        if (c.m_call == call) found.push_back(&c);
    return found;
}

// An empty list of kinds skips nothing and gives the whole log.
std::vector<const KC_RECORDED_CALL*> KC_RECORDING_DEVICE::CallsExcept(
    std::initializer_list<KC_DEVICE_CALL> skipped) const {
    std::vector<const KC_RECORDED_CALL*> found;
    for (const KC_RECORDED_CALL& c : m_calls) {
        bool skip = false;
        for (KC_DEVICE_CALL s : skipped) skip = skip || c.m_call == s;
        if (!skip) found.push_back(&c);
    }
    return found;
}

void KC_RECORDING_DEVICE::ForgetCalls() {
    m_calls.clear();
    m_counts.fill(0);
}

bool KC_RECORDING_DEVICE::Create(const KC_PRESENT_PARAMS& params) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::CREATE)) c->m_params = params;
    return !m_fail_create;
}

bool KC_RECORDING_DEVICE::Reset(const KC_PRESENT_PARAMS& params) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::RESET)) c->m_params = params;
    // A reset that fails leaves the status as it was and reports no changed state. After a good
    // one only NOT_RESET turns to OK; another status stays until the test sets it.
    if (m_fail_reset) return false;
    if (m_status == KC_DEVICE_STATUS::NOT_RESET) m_status = KC_DEVICE_STATUS::OK;
    ChangedOnItsOwn(m_reset_changes);
    return true;
}

KC_DEVICE_STATUS KC_RECORDING_DEVICE::TestCooperativeLevel() {
    Record(KC_DEVICE_CALL::TEST_COOPERATIVE_LEVEL);
    return m_status;
}

// Not recorded, so asking for the size leaves the log and the counts alone. The fixed size is
// written first and the window, when there is one, then has its say.
void KC_RECORDING_DEVICE::GetDisplaySize(i32& width, i32& height) {
    width = m_display_width;
    height = m_display_height;
    if (m_window != nullptr) m_window->GetDrawableSize(width, height);
}

bool KC_RECORDING_DEVICE::BeginScene() {
    Record(KC_DEVICE_CALL::BEGIN_SCENE);
    return !m_fail_begin_scene;
}

void KC_RECORDING_DEVICE::EndScene() { Record(KC_DEVICE_CALL::END_SCENE); }

bool KC_RECORDING_DEVICE::Clear(u32 argb, f32 /*depth*/) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::CLEAR)) c->m_value = argb;
    return !m_fail_clear;
}

void KC_RECORDING_DEVICE::Present() { Record(KC_DEVICE_CALL::PRESENT); }

void KC_RECORDING_DEVICE::PresentBoxes(std::span<const KC_PIXEL_BOX> boxes) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::PRESENT)) {
        // Marks the entry as a present of boxes, which tells it from a whole Present even when the
        // list of boxes is empty.
        c->m_on = true;
        c->m_boxes.assign(boxes.begin(), boxes.end());
    }
}

bool KC_RECORDING_DEVICE::SaveBox(u32 slot, const KC_PIXEL_BOX& box) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SAVE_BOX)) c->m_value = slot, c->m_box = box;
    if (!m_copies_boxes) return false;
    // Slots are made as they are needed: slot 2 with no copies yet resizes the list to 3. Saving
    // to a used slot replaces its box.
    if (slot >= m_copies.size()) m_copies.resize(slot + 1);
    m_copies[slot] = box;
    ChangedOnItsOwn(m_copy_changes);
    return true;
}

bool KC_RECORDING_DEVICE::RestoreBox(u32 slot, const KC_PIXEL_BOX& box) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::RESTORE_BOX)) c->m_value = slot, c->m_box = box;
    // A copy can go back only to the very box it was saved from. Another box, or a slot past the
    // end, gives false and reports no changed state.
    if (slot >= m_copies.size() || m_copies[slot] != box) return false;
    ChangedOnItsOwn(m_copy_changes);
    return true;
}

void KC_RECORDING_DEVICE::SetState(KC_DEVICE_STATE state, bool on) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_STATE)) {
        c->m_state = state;
        c->m_on = on;
    }
}

void KC_RECORDING_DEVICE::SetFilter(KC_FILTER mag, KC_FILTER min) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_FILTER)) {
        c->m_mag = mag;
        c->m_min = min;
    }
}

void KC_RECORDING_DEVICE::SetMaxAnisotropy(u32 level) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_MAX_ANISOTROPY)) c->m_value = level;
}

void KC_RECORDING_DEVICE::SetAddress(KC_ADDRESS u, KC_ADDRESS v, KC_ADDRESS w) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_ADDRESS)) {
        c->m_u = u;
        c->m_v = v;
        c->m_w = w;
    }
}

void KC_RECORDING_DEVICE::SetTexture(KC_DEVICE_TEXTURE* texture) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_TEXTURE)) c->m_texture = texture;
}

void KC_RECORDING_DEVICE::SetTransform(KC_TRANSFORM_KIND kind, const KC_MATRIX& matrix) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_TRANSFORM)) {
        c->m_transform = kind;
        c->m_matrix = matrix;
    }
}

void KC_RECORDING_DEVICE::SetFillBox(const KC_PIXEL_BOX* box) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_FILL_BOX)) {
        // A null box is recorded as m_on false, and m_box then keeps its default and means
        // nothing.
        c->m_on = box != nullptr;
        if (box != nullptr) c->m_box = *box;
    }
}

void KC_RECORDING_DEVICE::SetClip(const KC_CLIP_RECT* rect) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::SET_CLIP)) {
        c->m_on = rect != nullptr;
        if (rect != nullptr) c->m_clip = *rect;
    }
}

void KC_RECORDING_DEVICE::DrawIndexed(KC_PRIMITIVE kind, std::span<const KC_VERTEX> vertices,
                                      std::span<const u16> indices, u32 primitives) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::DRAW_INDEXED)) {
        c->m_primitive = kind;
        c->m_value = primitives;
        // The contents are copied, not the spans, so the entry stays good when the caller reuses
        // its buffers for the next draw.
        c->m_vertices.assign(vertices.begin(), vertices.end());
        c->m_indices.assign(indices.begin(), indices.end());
    }
}

void KC_RECORDING_DEVICE::DrawPointList(std::span<const KC_POINT_VERTEX> points) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::DRAW_POINTS)) c->m_points.assign(points.begin(), points.end());
}

bool KC_RECORDING_DEVICE::GetImageInfo(std::span<const std::byte> bytes, KC_IMAGE_INFO& info) {
    Record(KC_DEVICE_CALL::IMAGE_INFO);
    // The size is tested first, which keeps the compare and the reads at 8 and 12 inside the
    // bytes. On failure info is left untouched. The flag at 16 is not looked at here.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
    info.m_width = ReadU32(bytes.data() + 8);
    info.m_height = ReadU32(bytes.data() + 12);
    info.m_mip_levels = 1;
    return true;
}

// Records nothing itself, so the entry pointers its two callers hold stay valid across it. The
// texture lives until it is given to ReleaseTexture.
KC_DEVICE_TEXTURE* KC_RECORDING_DEVICE::NewTexture(u32 width, u32 height) {
    auto* texture = new RECORDED_TEXTURE;
    texture->m_width = width;
    texture->m_height = height;
    ++m_live_textures;
    return texture;
}

KC_DEVICE_TEXTURE* KC_RECORDING_DEVICE::CreateTextureFromImage(std::span<const std::byte> bytes,
                                                               const KC_IMAGE_INFO& info) {
    KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::CREATE_TEXTURE);
    if (bytes.size() < kHeaderSize || bytes[16] == std::byte{0}) return nullptr;
    // The size comes from info and not from the header, so a caller that changes info gets a
    // texture of that size.
    KC_DEVICE_TEXTURE* texture = NewTexture(info.m_width, info.m_height);
    if (c != nullptr) c->m_texture = texture;
    return texture;
}

KC_DEVICE_TEXTURE* KC_RECORDING_DEVICE::CreateBlankTexture(u32 width, u32 height) {
    KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::CREATE_BLANK_TEXTURE);
    if (m_fail_blank_texture) return nullptr;
    KC_DEVICE_TEXTURE* texture = NewTexture(width, height);
    if (c != nullptr) c->m_texture = texture;
    return texture;
}

// A null texture is recorded but doesn't touch the live count. Entries that name the texture keep
// its address after the delete, so it must not be read through them.
void KC_RECORDING_DEVICE::ReleaseTexture(KC_DEVICE_TEXTURE* texture) {
    if (KC_RECORDED_CALL* c = Record(KC_DEVICE_CALL::RELEASE_TEXTURE)) c->m_texture = texture;
    if (texture == nullptr) return;
    --m_live_textures;
    delete texture;
}

}  // namespace KOV
