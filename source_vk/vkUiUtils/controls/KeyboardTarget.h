// What the soft keyboards ask of the field they type into: which input kind to offer, and whether
// the field must not be left empty.
#pragma once

class KeyboardTarget {
public:
    virtual ~KeyboardTarget() = default;

    // Keeps `required`; takes `kind` when it differs from the current one. The keyboard layout
    // (`layoutFirst`, `layoutSecond`) is the keyboard's own and is not kept.
    virtual void setInputKind(int kind, int layoutFirst, int layoutSecond, bool required) = 0;
    virtual int getInputKind() const = 0;
};
