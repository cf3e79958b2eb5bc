#pragma once
/// Where the level editor's panel stands and puts its controls, in pixels from the panel's top-left
/// corner. The panel places its controls by it and the data generator draws the captions of the
/// panel's back picture by it, so picture and controls move together. Plain numbers only: the data
/// generator includes it without the engine.

struct EDITOR_FIELD_ROWS {
    float caption;  ///< baseline of the caption over the line box
    float box;      ///< centre of the line box
    float toggles;  ///< centre of the kind toggles below it; 0 for a field without them
};

struct EDITOR_LAYOUT {
    static constexpr float kPanelWidth = 240;
    static constexpr float kPanelHeight = 752;
    static constexpr float kTitleRow = 25;

    // Push buttons, two columns of three rows: save and load, clear and faces, layer - and layer +.
    static constexpr float kColumnLeft = 64;
    static constexpr float kColumnRight = 176;
    static constexpr float kButtonRows[3] = {64, 104, 144};

    // The bonus, normal and special kind buttons, each with its label below.
    static constexpr float kKindsCaption = 186;
    static constexpr float kKindRow = 218;
    static constexpr float kKindLabelRow = 251;
    static constexpr float kKindX[3] = {48, 120, 192};

    // The seven suit toggles, each with its label below.
    static constexpr float kSuitsCaption = 280;
    static constexpr float kSuitRow = 302;
    static constexpr float kSuitLabelRow = 324;
    static constexpr float kSuitX0 = 30;
    static constexpr float kSuitStep = 30;

    // The five line boxes in the panel's order, centred; the two tasks' time, money and moves
    // toggles below their boxes, each kind's icon right of its toggle.
    enum FIELD { NAME, TASK1, TASK2, SPECIALS, BACKGROUND, FIELD_COUNT };
    static constexpr EDITOR_FIELD_ROWS kFields[FIELD_COUNT] = {
        {356, 380, 0}, {418, 442, 478}, {514, 538, 574}, {610, 634, 0}, {672, 696, 0}};
    static constexpr float kBoxX = 120;
    static constexpr float kTaskToggleX[3] = {30, 100, 170};
    static constexpr float kTaskIconOffset = 26;

    // The face palette's back: nine cells a row, from this inset of its top-left corner.
    static constexpr float kPaletteCell = 36;
    static constexpr float kPaletteInsetX = 8;
    static constexpr float kPaletteInsetY = 13;

    /// The rows of the back picture's section captions, top to bottom.
    static constexpr float kCaptionRows[7] = {kKindsCaption,
                                              kSuitsCaption,
                                              kFields[NAME].caption,
                                              kFields[TASK1].caption,
                                              kFields[TASK2].caption,
                                              kFields[SPECIALS].caption,
                                              kFields[BACKGROUND].caption};
};
