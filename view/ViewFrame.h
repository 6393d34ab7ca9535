// What the view needs of the frame window around it: the measure bar and the enabling of the
// commands. The main frame implements it; the view knows the frame only through it.
#pragma once

class IViewFrame {
public:
    virtual ~IViewFrame() = default;

    // Measure bar: scroll range first..last and position.
    virtual void SetMeasureBarRange(int first, int last, int position) = 0;
    // Measure bar: the position (and its thumb) at once.
    virtual void SetMeasureBarPos(int nPos) = 0;
    virtual int MeasureBarPos() const = 0;
    // The measure bar's label shows this measure number.
    virtual void SetMeasureLabel(int nMeasure) = 0;
    // Enables and disables the commands from the document's state (after m_bKeyboardView has
    // changed).
    virtual void UpdateCommandUI() = 0;
};
