#pragma once

#include <utility>

namespace pocherkon {

// A function the program normally leaves empty, falling back on its own
// behaviour, and a test installs to see or answer what would otherwise reach
// the user or the system (modal dialogs, the end of the process). One slot
// per function type; `Tag` tells apart two hooks of the same type.
template <typename Function, typename Tag = Function> class Hook {
public:
    // The installed function; empty when none is.
    static const Function &Installed() { return Slot(); }

    // Installs a function (an empty one removes it) and returns the one
    // installed before, for the caller to put back.
    static Function Install(Function function) {
        return std::exchange(Slot(), std::move(function));
    }

    // Installs a function for the lifetime of the object, then puts back
    // the one installed before.
    class Scoped {
    public:
        explicit Scoped(Function function) : previous_(Install(std::move(function))) {}
        ~Scoped() { Install(std::move(previous_)); }
        Scoped(const Scoped &) = delete;
        Scoped &operator=(const Scoped &) = delete;

    private:
        Function previous_;
    };

private:
    static Function &Slot() {
        static Function function;
        return function;
    }
};

} // namespace pocherkon
