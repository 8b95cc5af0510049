// The enumerations of qelImage: each class's rows (constant, name, value, table order), its default
// and how names and steps behave.

#include "ComponentOrder.h"
#include "FileOrientation.h"
#include "qelImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;

namespace
{
// One enumeration row: the constant as an int, its expected text and the number it must equal.
struct Row
{
    int constant;
    std::string name;
    int value;
};

// Declared only: each enumeration under test needs a specialisation below, and any other type
// fails to link.
template <class E>
std::vector<Row> rowsOf();

template <>
std::vector<Row> rowsOf<qelImage::Mode>()
{
    using E = qelImage::Mode;
    return {{E::Grayscale, "Grayscale", 0}, {E::Rgb, "Rgb", 1}, {E::Indexed, "Indexed", 2}};
}

template <>
std::vector<Row> rowsOf<ComponentOrder>()
{
    using E = ComponentOrder;
    return {{E::Grayscale, "Grayscale", 0},
            {E::Rgb, "Rgb", 1},
            {E::Bgr, "Bgr", 2},
            {E::Rgba, "Rgba", 3},
            {E::Bgra, "Bgra", 4}};
}

template <>
std::vector<Row> rowsOf<FileOrientation>()
{
    using E = FileOrientation;
    return {{E::top_to_bottom, "top_to_bottom", 0}, {E::bottom_to_top, "bottom_to_top", 1}};
}

template <class E>
class qelImageEnum : public ::testing::Test
{
protected:
    // rows is declared before n, so it is already filled when n is initialised from its size.
    const std::vector<Row> rows = rowsOf<E>();
    const int n = static_cast<int>(rows.size());
};

using ImageEnums = ::testing::Types<qelImage::Mode, ComponentOrder, FileOrientation>;
TYPED_TEST_SUITE(qelImageEnum, ImageEnums);

TYPED_TEST(qelImageEnum, RowsHaveTheirValuesNamesAndTableOrder)
{
    TypeParam e;
    ASSERT_EQ(e.getNumValues(), this->n);
    for (int i = 0; i < this->n; ++i)
    {
        const Row& row = this->rows[i];
        SCOPED_TRACE(row.name);
        // Pins each constant's number, not just its place in the table.
        EXPECT_EQ(row.constant, row.value);
        EXPECT_EQ(e.getValues()[i], row.value);
        TypeParam byValue(row.value);
        EXPECT_EQ(byValue.getValue(), row.value);
        EXPECT_STREQ(byValue.toString(), row.name.c_str());
        TypeParam byName;
        // Assigning text looks the value up by its name.
        byName = row.name.c_str();
        EXPECT_EQ(byName.getValue(), row.value);
    }
}

TYPED_TEST(qelImageEnum, DefaultIsZeroAndValuesOutsideTheTableHaveNoText)
{
    EXPECT_EQ(TypeParam().getValue(), 0);
    // -1, the first value past the table and a far value all print as empty text.
    for (int value : {-1, this->n, 1000})
    {
        SCOPED_TRACE(value);
        EXPECT_STREQ(TypeParam(value).toString(), "");
    }
    TypeParam unknown;
    // An unknown name leaves the value at 0, the default.
    unknown = "NoSuchName";
    EXPECT_EQ(unknown.getValue(), 0);
}

TYPED_TEST(qelImageEnum, NextAndPreviousWrapAround)
{
    // From the last row, next wraps to the first, and previous from the first wraps back to the
    // last.
    TypeParam e(this->rows.back().value);
    e.next();
    EXPECT_EQ(e.getValue(), this->rows.front().value);
    e.previous();
    EXPECT_EQ(e.getValue(), this->rows.back().value);
    for (int i = 0; i + 1 < this->n; ++i)
    {
        SCOPED_TRACE(i);
        TypeParam step(this->rows[i].value);
        step.next();
        EXPECT_EQ(step.getValue(), this->rows[i + 1].value);
        step.previous();
        EXPECT_EQ(step.getValue(), this->rows[i].value);
    }
}
} // namespace
