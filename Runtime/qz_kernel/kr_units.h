//----------------------------------------------------------------------------
// kr_units.h - physical units: conversion factors to each unit type's base
// unit, unit names (plain, full and wide-character with their proper symbols),
// temperature conversion, and autoscaling: picking a readable unit for a value
// (0.002 s as 2 ms, 3145728 bytes as 3 Mb).
// Threads: any thread; everything here is constant data.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace Units
	{
		enum EType
		{
			Distance = 0,
			Mass = 1,
			Time = 2,
			Temperature = 3,
			Angle = 4,
			Memory = 5,
		};

		enum EDistance
		{
			Meter = 0,
			Angstrom,
			Nanometer,
			Micrometer,
			Millimeter,
			Centimeter,
			Kilometer,
			Thou,
			Inch,
			Foot,
			Yard,
			Fathom,
			Rod,
			Mile,
			NauticalMile,
			AstronomicalUnit,
			Lightyear,
			Parsec,
			_DistanceCount,
		};

		enum EMass
		{
			Kilogram = 0,
			Gram,
			Ton,
			Pound,
			_MassCount,
		};

		enum ETime
		{
			Second = 0,
			NanoSecond,
			MicroSecond,
			MilliSecond,
			Minute,
			Hour,
			Day,
			Year,
			_TimeCount,
		};

		enum ETemperature
		{
			Kelvin = 0,
			DegreeCelcius,
			DegreeFahrenheit,
			_TemperatureCount,
		};

		enum EAngle
		{
			Radian = 0,
			Degree,
			ArcMinute,
			ArcSecond,
			_AngleCount,
		};

		enum EMemory
		{
			Bytes = 0,
			KiloBytes,
			MegaBytes,
			GigaBytes,
			TeraBytes,
			_MemoryCount,
		};

		// Names of one unit; the wide forms use the unit's proper symbols (Å, µm, °).
		struct SUnitNames
		{
			const char* m_ShortName;
			const char* m_FullName;
			const wchar_t* m_ShortNameW;
			const wchar_t* m_FullNameW;
		};

		// One step of an autoscale table: the value of one unit in the base unit.
		struct SAutoscaleUnit
		{
			double m_Scale;
			const char* m_Name;
			const char* m_NameUTF8;
			const char* m_FullName;
		};

		// A value expressed in the unit autoscaling chose.
		struct SValueAndNamedUnit
		{
			double m_Value;
			const char* m_UnitName;
			const char* m_UnitNameUTF8;
			const char* m_UnitFullName;
		};

		// Factor from one unit to another: factor(from) / factor(to), in single precision.
		float ConversionFactor(EDistance from, EDistance to);
		float ConversionFactor(EMass from, EMass to);
		float ConversionFactor(ETime from, ETime to);
		float ConversionFactor(EAngle from, EAngle to);
		float ConversionFactor(EMemory from, EMemory to);
		// Temperatures convert by formula, through kelvin.
		float Convert(float value, ETemperature from, ETemperature to);

		const char* UnitTypeName(EType type);     // "Distance", "Mass", ...
		const char* UnitName(EType type);         // the base unit: "m", "kg", "s", "K", "r", "b"
		const SUnitNames& UnitName(EDistance unit);
		const SUnitNames& UnitName(EMass unit);
		const SUnitNames& UnitName(ETime unit);
		const SUnitNames& UnitName(ETemperature unit);
		const SUnitNames& UnitName(EAngle unit);
		const SUnitNames& UnitName(EMemory unit);

		// The first unit in which |value| / threshold stays below the next unit (a
		// threshold of 0 means 0.5); the default unit's scale for a value of 0.
		SValueAndNamedUnit AutoscaleTime(double seconds, float threshold, ETime defaultUnit);
		SValueAndNamedUnit AutoscaleDistance(double meters, float threshold, EDistance defaultUnit);
		SValueAndNamedUnit AutoscaleMemory(double bytes, float threshold, EMemory defaultUnit);
		SValueAndNamedUnit AutoscaleHelper(double value, float threshold, const SAutoscaleUnit* scales, u32 count,
										   u32 defaultIndex);
	}
}
