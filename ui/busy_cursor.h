#pragma once

// Shows the busy pointer for the lifetime of the object (long operations),
// and restores the normal pointer however the operation ends.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
