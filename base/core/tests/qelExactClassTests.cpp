/*
 * rtti::isExactly<T> is expected to be true only when the object's dynamic class is T itself, so a
 * Square or a Tile is never exactly a Shape, and a Tile seen through a Square reference is not
 * exactly a Square.
 */
#include "internal/qelExactClass.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QELLIB;

namespace
{
struct Shape
{
    // The virtual destructor makes Shape polymorphic, so the dynamic class can be read through a
    // base reference.
    virtual ~Shape() = default;
};
struct Square : Shape
{
};
struct Tile : Square
{
};
} // namespace

// The dynamic class decides, never the static one, and a derived class is not its base.
TEST(qelExactClass, OnlyTheDynamicClassItselfIsExact)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<Shape> object;
        bool shape;
        bool square;
        bool tile;
    };
    Case cases[] = {
        {"Shape", std::make_unique<Shape>(), true, false, false},
        {"Square", std::make_unique<Square>(), false, true, false},
        {"Tile", std::make_unique<Tile>(), false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Shape& object = *c.object;
        EXPECT_EQ(c.shape, rtti::isExactly<Shape>(object));
        EXPECT_EQ(c.square, rtti::isExactly<Square>(object));
        EXPECT_EQ(c.tile, rtti::isExactly<Tile>(object));
    }
    const Tile tile;
    const Square& square = tile;
    EXPECT_FALSE(rtti::isExactly<Square>(square));
}
