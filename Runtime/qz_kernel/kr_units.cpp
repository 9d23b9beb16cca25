//----------------------------------------------------------------------------
// kr_units.cpp - the unit tables and autoscaling.
//----------------------------------------------------------------------------
#include "kr_units.h"

#include "layer_0/kr_assert/kr_assert.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		const float kPi = 3.14159265358979323846f;

		struct SUnitEntry
		{
			float m_Factor; // to the type's base unit
			Units::SUnitNames m_Names;
		};

		const SUnitEntry kDistanceUnits[Units::_DistanceCount] = {
			{1.0f, {"m", "Meter", L"m", L"Meter"}},
			{1e-10f, {"A", "Angstrom", L"\u00C5", L"\u00C5ngstr\u00F6m"}},
			{1e-9f, {"nm", "Nanometer", L"nm", L"Nanometer"}},
			{1e-6f, {"um", "Micrometer", L"\u00B5m", L"Micrometer"}},
			{0.001f, {"mm", "Millimeter", L"mm", L"Millimeter"}},
			{0.01f, {"cm", "Centimeter", L"cm", L"Centimeter"}},
			{1000.0f, {"km", "Kilometer", L"km", L"Kilometer"}},
			{2.54e-5f, {"th", "Thou", L"th", L"Thou"}},
			{0.0254f, {"in", "Inch", L"in", L"Inch"}},
			{0.3048f, {"ft", "Foot", L"ft", L"Foot"}},
			{0.9144f, {"yd", "Yard", L"yd", L"Yard"}},
			{1.8288f, {"ftm", "Fathom", L"ftm", L"Fathom"}},
			{5.0292f, {"rd", "Rod", L"rd", L"Rod"}},
			{1609.344f, {"mi", "Mile", L"mi", L"Mile"}},
			{1852.0f, {"nm", "NauticalMile", L"nm", L"NauticalMile"}},
			{149597870691.0f, {"AU", "AstronomicalUnit", L"AU", L"AstronomicalUnit"}},
			{9.4607304725808e15f, {"ly", "Lightyear", L"ly", L"Lightyear"}},
			{3.0856775813057e16f, {"Pc", "Parsec", L"Pc", L"Parsec"}},
		};

		const SUnitEntry kMassUnits[Units::_MassCount] = {
			{1.0f, {"Kg", "Kilogram", L"Kg", L"Kilogram"}},
			{0.001f, {"g", "Gram", L"g", L"Gram"}},
			{1000.0f, {"t", "Ton", L"t", L"Ton"}},
			{0.45359237f, {"lb", "Pound", L"lb", L"Pound"}},
		};

		const SUnitEntry kTimeUnits[Units::_TimeCount] = {
			{1.0f, {"s", "Second", L"s", L"Second"}},
			{1e-9f, {"ns", "NanoSecond", L"ns", L"NanoSecond"}},
			{1e-6f, {"us", "MicroSecond", L"\u00B5s", L"MicroSecond"}},
			{0.001f, {"ms", "MilliSecond", L"ms", L"MilliSecond"}},
			{60.0f, {"m", "Minute", L"m", L"Minute"}},
			{3600.0f, {"h", "Hour", L"h", L"Hour"}},
			{86400.0f, {"d", "Day", L"d", L"Day"}},
			{31556952.0f, {"y", "Year", L"y", L"Year"}},
		};

		const SUnitEntry kTemperatureUnits[Units::_TemperatureCount] = {
			{0.0f, {"K", "Kelvin", L"K", L"Kelvin"}},
			{0.0f, {"dC", "DegreeCelcius", L"\u00B0C", L"DegreeCelcius"}},
			{0.0f, {"dF", "DegreeFahrenheit", L"\u00B0F", L"DegreeFahrenheit"}},
		};

		const SUnitEntry kAngleUnits[Units::_AngleCount] = {
			{1.0f, {"rad", "Radian", L"rad", L"Radian"}},
			{kPi / 180.0f, {"deg", "Degree", L"\u00B0", L"Degree"}},
			{kPi / 10800.0f, {"arcmin", "ArcMinute", L"arcmin", L"ArcMinute"}},
			{kPi / 648000.0f, {"arcsec", "ArcSecond", L"arcsec", L"ArcSecond"}},
		};

		const SUnitEntry kMemoryUnits[Units::_MemoryCount] = {
			{1.0f, {"b", "Bytes", L"b", L"Bytes"}},
			{1024.0f, {"Kb", "KiloBytes", L"Kb", L"KiloBytes"}},
			{1048576.0f, {"Mb", "MegaBytes", L"Mb", L"MegaBytes"}},
			{1073741824.0f, {"Gb", "GigaBytes", L"Gb", L"GigaBytes"}},
			{1099511627776.0f, {"Tb", "TeraBytes", L"Tb", L"TeraBytes"}},
		};

		const Units::SAutoscaleUnit kTimeScales[] = {
			{1e-9, "ns", "ns", "nanoseconds"},
			{1e-6, "us", "\xCE\xBCs", "microseconds"},
			{0.001, "ms", "ms", "milliseconds"},
			{1.0, "s", "s", "seconds"},
			{60.0, "min", "min", "minutes"},
			{3600.0, "h", "h", "hours"},
			{86400.0, "d", "d", "days"},
			{31557600.0, "y", "y", "years"},
			{31557600000.0, "Ky", "Ky", "thousand years"},
			{31557600000000.0, "My", "My", "million years"},
			{3.15576e16, "Gy", "Gy", "billion years"},
		};
		// Scale index of each ETime unit, for a value of 0.
		const u32 kTimeDefaultScale[Units::_TimeCount] = {3, 0, 1, 2, 4, 5, 6, 7};

		const double kParsec = 3.0856775813057e16;
		const Units::SAutoscaleUnit kDistanceScales[] = {
			{1e-15, "fm", "fm", "Femtometers"},
			{1e-12, "pm", "pm", "Picometers"},
			{1e-10, "A", "\xC3\x85", "Angstroms"},
			{1e-9, "nm", "nm", "Nanometers"},
			{1e-6, "Um", "\xCE\xBCm", "Micrometers"},
			{0.001, "mm", "mm", "Millimeters"},
			{0.01, "cm", "cm", "Centimeters"},
			{1.0, "m", "m", "Meters"},
			{1000.0, "Km", "Km", "Kilometers"},
			{1e9, "MKm", "MKm", "million Kilometers"},
			{149597870691.0, "AU", "AU", "Astronomical Units"},
			{kParsec, "Pc", "Pc", "Parsecs"},
			{kParsec * 1e3, "KPc", "KPc", "KiloParsecs"},
			{kParsec * 1e6, "MPc", "MPc", "MegaParsecs"},
			{kParsec * 1e9, "GPc", "GPc", "GigaParsecs"},
			{kParsec * 1e12, "TPc", "TPc", "TeraParsecs"},
		};
		// Scale index of each EDistance unit for a value of 0; units without a
		// scale of their own show in meters.
		const u32 kDistanceDefaultScale[Units::_DistanceCount] = {7, 2, 3, 4, 5, 6, 8, 7, 7,
																  7, 7, 7, 7, 7, 7, 10, 7, 11};

		// Memory scales by powers of two: 2^shift bytes.
		const Units::SAutoscaleUnit kMemoryScales[] = {
			{1.0, "b", "b", "Bytes"},
			{1024.0, "Kb", "Kb", "Kilobytes"},
			{1048576.0, "Mb", "Mb", "Megabytes"},
			{1073741824.0, "Gb", "Gb", "Gigabytes"},
			{1099511627776.0, "Tb", "Tb", "Terabytes"},
		};

		template <typename TEnum, u32 N>
		QZ_FORCEINLINE const SUnitEntry& Entry(const SUnitEntry (&table)[N], TEnum unit)
		{
			return table[(u32)unit < N ? (u32)unit : 0];
		}

		template <typename TEnum, u32 N>
		QZ_FORCEINLINE float Factor(const SUnitEntry (&table)[N], TEnum from, TEnum to)
		{
			return Entry(table, from).m_Factor / Entry(table, to).m_Factor;
		}

		Units::SValueAndNamedUnit Named(double value, const Units::SAutoscaleUnit& unit)
		{
			const Units::SValueAndNamedUnit result = {value, unit.m_Name, unit.m_NameUTF8, unit.m_FullName};
			return result;
		}

		// value / 2^shift by lowering the binary exponent: exact; a signed zero
		// when the exponent cannot be lowered that far.
		double DivideByPowerOfTwo(double value, u32 shift)
		{
			u64 bits;
			memcpy(&bits, &value, 8);
			const u64 exponent = (bits >> 52) & 0x7FF;
			if (exponent == 0x7FF || shift == 0)
				return value; // infinities and NaN stay as they are
			if (exponent > shift)
				bits -= (u64)shift << 52;
			else
				bits &= 0x8000000000000000ull;
			memcpy(&value, &bits, 8);
			return value;
		}
	}

	float Units::ConversionFactor(EDistance from, EDistance to) { return Factor(kDistanceUnits, from, to); }
	float Units::ConversionFactor(EMass from, EMass to) { return Factor(kMassUnits, from, to); }
	float Units::ConversionFactor(ETime from, ETime to) { return Factor(kTimeUnits, from, to); }
	float Units::ConversionFactor(EAngle from, EAngle to) { return Factor(kAngleUnits, from, to); }
	float Units::ConversionFactor(EMemory from, EMemory to) { return Factor(kMemoryUnits, from, to); }

	float Units::Convert(float value, ETemperature from, ETemperature to)
	{
		if (from == to)
			return value;
		float kelvin = value;
		if (from == DegreeFahrenheit)
			kelvin = (value + 459.67f) * 0.5555556f;
		else if (from == DegreeCelcius)
			kelvin = value + 273.15f;
		if (to == DegreeFahrenheit)
			return kelvin * 1.8f - 459.67f;
		if (to == DegreeCelcius)
			return kelvin - 273.15f;
		return kelvin;
	}

	const char* Units::UnitTypeName(EType type)
	{
		static const char* const kNames[] = {"Distance", "Mass", "Time", "Temperature", "Angle", "Memory"};
		return (u32)type < QZ_ARRAY_COUNT(kNames) ? kNames[type] : "";
	}

	const char* Units::UnitName(EType type)
	{
		static const char* const kBaseUnits[] = {"m", "kg", "s", "K", "r", "b"};
		return (u32)type < QZ_ARRAY_COUNT(kBaseUnits) ? kBaseUnits[type] : "";
	}

	const Units::SUnitNames& Units::UnitName(EDistance unit) { return Entry(kDistanceUnits, unit).m_Names; }
	const Units::SUnitNames& Units::UnitName(EMass unit) { return Entry(kMassUnits, unit).m_Names; }
	const Units::SUnitNames& Units::UnitName(ETime unit) { return Entry(kTimeUnits, unit).m_Names; }
	const Units::SUnitNames& Units::UnitName(ETemperature unit) { return Entry(kTemperatureUnits, unit).m_Names; }
	const Units::SUnitNames& Units::UnitName(EAngle unit) { return Entry(kAngleUnits, unit).m_Names; }
	const Units::SUnitNames& Units::UnitName(EMemory unit) { return Entry(kMemoryUnits, unit).m_Names; }

	Units::SValueAndNamedUnit Units::AutoscaleHelper(double value, float threshold, const SAutoscaleUnit* scales,
													 u32 count, u32 defaultIndex)
	{
		QZ_ASSERT(scales != nullptr && count != 0);
		if (value == 0.0)
			return Named(value, scales[defaultIndex < count ? defaultIndex : 0]);
		const double t = threshold != 0.0f ? (double)threshold : 0.5;
		const double scaled = (value < 0 ? -value : value) / t;
		u32 k = 0;
		// A NaN never compares below: it takes the last entry.
		while (k + 1 < count && !(scaled < scales[k + 1].m_Scale))
			++k;
		return Named(value / scales[k].m_Scale, scales[k]);
	}

	Units::SValueAndNamedUnit Units::AutoscaleTime(double seconds, float threshold, ETime defaultUnit)
	{
		const u32 defaultIndex = (u32)defaultUnit < _TimeCount ? kTimeDefaultScale[defaultUnit] : 3;
		return AutoscaleHelper(seconds, threshold, kTimeScales, QZ_ARRAY_COUNT(kTimeScales), defaultIndex);
	}

	Units::SValueAndNamedUnit Units::AutoscaleDistance(double meters, float threshold, EDistance defaultUnit)
	{
		const u32 defaultIndex = (u32)defaultUnit < _DistanceCount ? kDistanceDefaultScale[defaultUnit] : 7;
		return AutoscaleHelper(meters, threshold, kDistanceScales, QZ_ARRAY_COUNT(kDistanceScales), defaultIndex);
	}

	Units::SValueAndNamedUnit Units::AutoscaleMemory(double bytes, float threshold, EMemory defaultUnit)
	{
		if (bytes == 0.0)
			return Named(bytes, kMemoryScales[(u32)defaultUnit < _MemoryCount ? (u32)defaultUnit : 0]);
		const double t = threshold != 0.0f ? (double)threshold : 0.5;
		// Negative sizes (differences) scale like positive ones.
		const double magnitude = bytes < 0 ? -bytes : bytes;
		u32 k = 0;
		while (k < 4 && !(t > DivideByPowerOfTwo(magnitude, 10 * (k + 1))))
			++k;
		return Named(DivideByPowerOfTwo(bytes, 10 * k), kMemoryScales[k]);
	}
}
