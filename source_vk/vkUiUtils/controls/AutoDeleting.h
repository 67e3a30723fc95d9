// The variant of a toolkit control that the dialog base makes for a template's child: the object
// deletes itself once its window is gone, so nobody else owns it.
#pragma once

template <class Control>
class AutoDeleting final : public Control {
public:
    using Control::Control;

protected:
    void PostNcDestroy() override
    {
        Control::PostNcDestroy();
        delete this;
    }
};
