// Runs every operation that has an SSE2 replacement over `count` input lanes
// (count a multiple of 8) and writes the result bits to `out`
// (kBatteryOps * count / 2 words). Included by one unit built with SSE4.1 and one
// without, under two function names, so the tests can compare the two builds.
// QZ_BATTERY_FN names the function.
void QZ_BATTERY_FN(const u32* in, u32 count, u32* out)
{
	using namespace SIMD_SSE;
	for (u32 i = 0; i < count; i += 8)
	{
		const Float4 a = Float4::LoadUnaligned(in + i);
		const Float4 b = Float4::LoadUnaligned(in + i + 4);
		const Float4 small = a * Float4(0.0001f); // brings more lanes into the range of integers
		const Float4 results[] = {
		    Floor(a),
		    Ceil(a),
		    Truncate(a),
		    Floor(small),
		    Ceil(small),
		    Truncate(small),
		    a.FloatToInt_Floor(),
		    a.FloatToInt_Ceil(),
		    IntMul(a, b),
		    IntMulHi(a, b),
		    IntMin(a, b),
		    IntMax(a, b),
		    Float4(Isa::BlendV(a, b, b)),
		    Dot3Broadcasted(a, b),
		    DotBroadcasted(a, b),
		    Dot3Broadcasted(small, b),
		    [&]
		    {
			    Float4 r = a;
			    r.SetY(b.x());
			    return r;
		    }(),
		    [&]
		    {
			    Float4 r = a;
			    r.SetZ(b.y());
			    return r;
		    }(),
		    [&]
		    {
			    Float4 r = a;
			    r.SetW(b.z());
			    return r;
		    }(),
		};
		static_assert(sizeof(results) / sizeof(results[0]) == kBatteryOps, "battery size");
		for (u32 k = 0; k < kBatteryOps; ++k)
			results[k].StoreUnaligned(out + k * (count / 2) + i / 2);
	}
}
