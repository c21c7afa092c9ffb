#pragma once
// Root of the objects that lists carry beside their strings; lists that own them delete them through it.
class Object {
public:
    virtual ~Object() = default;
};
