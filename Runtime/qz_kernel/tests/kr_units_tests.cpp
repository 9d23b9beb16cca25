#include "kr_units.h"

#include <gtest/gtest.h>

#include <math.h>

#include <limits>
#include <string>

using namespace QuarzelFX;

TEST(Units, ConversionFactorsAndTemperatures)
{
	EXPECT_FLOAT_EQ(2.54f, Units::ConversionFactor(Units::Inch, Units::Centimeter));
	EXPECT_FLOAT_EQ(1000.0f, Units::ConversionFactor(Units::Kilometer, Units::Meter));
	EXPECT_FLOAT_EQ(1.0f / 1609.344f, Units::ConversionFactor(Units::Meter, Units::Mile));
	EXPECT_FLOAT_EQ(149597863936.0f, Units::ConversionFactor(Units::AstronomicalUnit, Units::Meter));
	EXPECT_FLOAT_EQ(0.45359237f, Units::ConversionFactor(Units::Pound, Units::Kilogram));
	EXPECT_FLOAT_EQ(3600.0f, Units::ConversionFactor(Units::Hour, Units::Second));
	EXPECT_FLOAT_EQ(60.0f, Units::ConversionFactor(Units::Degree, Units::ArcMinute));
	EXPECT_FLOAT_EQ(1024.0f, Units::ConversionFactor(Units::GigaBytes, Units::MegaBytes));

	EXPECT_NEAR(0.0f, Units::Convert(32.0f, Units::DegreeFahrenheit, Units::DegreeCelcius), 1e-4f);
	EXPECT_FLOAT_EQ(273.15f, Units::Convert(0.0f, Units::DegreeCelcius, Units::Kelvin));
	EXPECT_NEAR(212.0f, Units::Convert(100.0f, Units::DegreeCelcius, Units::DegreeFahrenheit), 1e-3f);
	EXPECT_FLOAT_EQ(-40.0f, Units::Convert(-40.0f, Units::DegreeCelcius, Units::DegreeCelcius));

	EXPECT_STREQ("Distance", Units::UnitTypeName(Units::Distance));
	EXPECT_STREQ("b", Units::UnitName(Units::Memory));
	EXPECT_STREQ("Angstrom", Units::UnitName(Units::Angstrom).m_FullName);
	EXPECT_EQ(std::wstring(L"\u00B5m"), Units::UnitName(Units::Micrometer).m_ShortNameW);
	EXPECT_EQ(std::wstring(L"\u00B0C"), Units::UnitName(Units::DegreeCelcius).m_ShortNameW);
}

TEST(Units, Autoscale)
{
	struct SCase
	{
		const char* m_What;
		Units::SValueAndNamedUnit m_Got;
		double m_Value;
		const char* m_Unit;
	};
	const SCase kCases[] = {
		{"time 0.002", Units::AutoscaleTime(0.002, 0, Units::Second), 2.0, "ms"},
		{"time 0.0004", Units::AutoscaleTime(0.0004, 0, Units::Second), 400.0, "us"},
		{"time 0", Units::AutoscaleTime(0, 0, Units::Minute), 0.0, "min"},
		{"time -90", Units::AutoscaleTime(-90, 0, Units::Second), -1.5, "min"},
		{"time 1e-12", Units::AutoscaleTime(1e-12, 0, Units::Second), 1e-3, "ns"},
		{"time 1e30", Units::AutoscaleTime(1e30, 0, Units::Second), 1e30 / 3.15576e16, "Gy"},
		{"distance 1500 t=1", Units::AutoscaleDistance(1500, 1, Units::Meter), 1.5, "Km"},
		{"distance 1500 t=0", Units::AutoscaleDistance(1500, 0, Units::Meter), 1.5, "Km"},
		{"distance 0 inch", Units::AutoscaleDistance(0, 0, Units::Inch), 0.0, "m"},
		{"distance 0 AU", Units::AutoscaleDistance(0, 0, Units::AstronomicalUnit), 0.0, "AU"},
		{"memory 3145728", Units::AutoscaleMemory(3145728, 0, Units::Bytes), 3.0, "Mb"},
		{"memory 300", Units::AutoscaleMemory(300, 0, Units::Bytes), 300.0, "b"},
		{"memory 600", Units::AutoscaleMemory(600, 0, Units::Bytes), 0.5859375, "Kb"},
		{"memory -3145728", Units::AutoscaleMemory(-3145728, 0, Units::Bytes), -3.0, "Mb"},
		{"memory 2^60", Units::AutoscaleMemory(1152921504606846976.0, 0, Units::Bytes), 1048576.0, "Tb"},
		{"memory 0", Units::AutoscaleMemory(0, 0, Units::GigaBytes), 0.0, "Gb"},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_What);
		EXPECT_DOUBLE_EQ(c.m_Value, c.m_Got.m_Value);
		EXPECT_STREQ(c.m_Unit, c.m_Got.m_UnitName);
	}
	const Units::SValueAndNamedUnit nan = Units::AutoscaleTime(std::numeric_limits<double>::quiet_NaN(), 0, Units::Second);
	EXPECT_STREQ("Gy", nan.m_UnitName);
	EXPECT_TRUE(isnan(nan.m_Value));
	EXPECT_STREQ("\xCE\xBCs", Units::AutoscaleTime(0.0004, 0, Units::Second).m_UnitNameUTF8);
	EXPECT_STREQ("microseconds", Units::AutoscaleTime(0.0004, 0, Units::Second).m_UnitFullName);

	// A caller's own table.
	const Units::SAutoscaleUnit kScales[] = {{1, "x", "x", "ones"}, {10, "dx", "dx", "tens"}};
	EXPECT_STREQ("dx", Units::AutoscaleHelper(50, 1, kScales, 2, 0).m_UnitName);
	EXPECT_STREQ("x", Units::AutoscaleHelper(9, 1, kScales, 2, 0).m_UnitName);
}
