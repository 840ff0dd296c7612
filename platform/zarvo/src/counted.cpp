/*
 * Defines the constant-initialised global, two destructors and a clone that returns null.
 */
#include <zarvo/counted.h>

constinit Zarvo_Global ZARVO;

ZT_Object::~ZT_Object() = default;

ZT_Counted* ZT_Counted::clone() const {
    return nullptr;
}

ZT_Cached_Data::~ZT_Cached_Data() = default;
