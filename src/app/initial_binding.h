#pragma once

// Registers the long-lived controllers and services before the first screen exists. The
// order matters: a start hook may look up anything registered before it.
struct InitialBinding {
    static void dependencies();
};
