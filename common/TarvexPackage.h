// The product package: the package object every program of the product creates at start. It
// fixes the product's identity in its constructor and, in Initialize, adapts the built-in
// English texts to the product and fills the field lists of the additional event and competitor
// data. Ownership and threads as for CPackage.
#pragma once

#include "common/Package.h"

class CTarvexPackage : public CPackage {
public:
    CTarvexPackage();
    ~CTarvexPackage() override;

    // CPackage::Initialize, then the English substitutions and the field lists.
    void Initialize() override;
};
