// A control object that the toolkit makes for a window it did not create: once subclassed, the
// window is its only owner, and the object deletes itself after the window is destroyed.
#pragma once

template <class Control>
class DeletedWithWindow final : public Control {
public:
    using Control::Control;

protected:
    void PostNcDestroy() override
    {
        Control::PostNcDestroy();
        delete this;
    }
};
