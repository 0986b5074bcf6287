#pragma once

// A widget whose repaints others must request through it rather than by
// QWidget::update (the document's single view renders its pages itself).
class VyRepaintScedulable
{
public:
    virtual ~VyRepaintScedulable() = default;
    virtual void scheduleRepaint() = 0;
};
