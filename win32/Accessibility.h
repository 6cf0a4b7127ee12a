#pragma once

#include <windows.h>

#include <oleacc.h>

#include <functional>
#include <string>

namespace pocherkon::Accessibility {

// What assistive technology is told about a window's own accessible object
// (its client area) beyond what the system infers from its class: a name
// where the window has no label, a role where its class says too little.
struct Annotation {
    HWND window = nullptr;
    std::wstring name; // empty: the system's
    LONG role = 0;     // 0: the system's; otherwise a ROLE_SYSTEM_ value
};

// Hands annotations to the system's accessibility property services and
// tells whether they took them. A test installs its own, which sees every
// annotation and may pass it on to the one before.
using Annotator = std::function<bool(const Annotation &)>;

// Installs an annotator; an empty one restores the system's. Returns the one
// installed before (empty for the system's).
Annotator SetAnnotator(Annotator annotator);

// The system's own, for a test to pass annotations on to.
bool AnnotateForSystem(const Annotation &annotation);

bool Annotate(const Annotation &annotation);

} // namespace pocherkon::Accessibility
