//----------------------------------------------------------------------------
// mem_fill_x86_64.cpp - pattern and index fills with 16-byte SSE2 stores.
// One body serves every element size: single elements until the destination is
// 16-byte aligned, then the pattern's period (16 bytes, or 48 for 3-, 6- and
// 12-byte elements) held in registers and stored a whole number of periods at a
// time, then single elements. The uncached forms use non-temporal stores for the
// aligned part and issue no fence.
//----------------------------------------------------------------------------
#include "layer_0/kr_mem/kr_mem_utils.h"

#include <emmintrin.h>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		template <bool Uncached>
		QZ_FORCEINLINE void Store16(u8* dst, __m128i v)
		{
			if (Uncached)
				_mm_stream_si128((__m128i*)dst, v);
			else
				_mm_store_si128((__m128i*)dst, v);
		}

		// `fast`: the caller's condition for the vector path (alignment and count thresholds).
		template <bool Uncached>
		void FillPattern(u8* dst, const u8* element, u32 elementSize, ureg count, bool fast)
		{
			if (fast)
			{
				while (count > 0 && ((ureg)dst & 15) != 0)
				{
					memcpy(dst, element, elementSize);
					dst += elementSize;
					--count;
				}
				// The period: 16 bytes when the element size divides 16, else 48 (3 * 16).
				const u32 period = (16 % elementSize) == 0 ? 16 : 48;
				u8 bytes[48];
				for (u32 at = 0; at < period; at += elementSize)
					memcpy(bytes + at, element, elementSize);
				const __m128i v0 = _mm_loadu_si128((const __m128i*)bytes);
				if (period == 16)
				{
					// 32 bytes per step (64 for 16-byte elements, as they come in fewer numbers).
					const ureg step = elementSize == 16 ? 64 : 32;
					ureg bytesLeft = count * elementSize;
					while (bytesLeft >= step)
					{
						for (ureg at = 0; at < step; at += 16)
							Store16<Uncached>(dst + at, v0);
						dst += step;
						bytesLeft -= step;
					}
					while (bytesLeft >= 16)
					{
						Store16<Uncached>(dst, v0);
						dst += 16;
						bytesLeft -= 16;
					}
					count = bytesLeft / elementSize;
				}
				else
				{
					const __m128i v1 = _mm_loadu_si128((const __m128i*)(bytes + 16));
					const __m128i v2 = _mm_loadu_si128((const __m128i*)(bytes + 32));
					const ureg perPeriod = 48 / elementSize;
					while (count >= perPeriod)
					{
						Store16<Uncached>(dst, v0);
						Store16<Uncached>(dst + 16, v1);
						Store16<Uncached>(dst + 32, v2);
						dst += 48;
						count -= perPeriod;
					}
				}
			}
			for (; count > 0; --count, dst += elementSize)
				memcpy(dst, element, elementSize);
		}

		template <bool Uncached, typename T>
		QZ_FORCEINLINE void FillValue(void* dst, T value, ureg count, ureg minCount)
		{
			const bool fast = ((ureg)dst % sizeof(T)) == 0 && count >= minCount;
			FillPattern<Uncached>((u8*)dst, (const u8*)&value, sizeof(T), count, fast);
		}

		template <bool Uncached>
		void Fill48Impl(void* dst, const void* pattern, ureg count)
		{
			FillPattern<Uncached>((u8*)dst, (const u8*)pattern, 6, count, ((ureg)dst & 15) == 0 && count >= 8);
		}

		template <bool Uncached>
		void Fill96Impl(void* dst, const void* pattern, ureg count)
		{
			FillPattern<Uncached>((u8*)dst, (const u8*)pattern, 12, count, ((ureg)dst & 3) == 0 && count >= 4);
		}

		template <bool Uncached>
		void Fill128Impl(void* dst, const void* pattern, ureg count)
		{
			FillPattern<Uncached>((u8*)dst, (const u8*)pattern, 16, count, ((ureg)dst & 15) == 0);
		}

		template <bool Uncached>
		void FillNImpl(void* dst, const void* pattern, ureg count, u32 elementSize)
		{
			switch (elementSize)
			{
			case 1:
				if (Uncached)
					FillPattern<true>((u8*)dst, (const u8*)pattern, 1, count, count >= 32);
				else
					memset(dst, *(const u8*)pattern, count);
				break;
			case 2: FillValue<Uncached>(dst, *(const u16*)pattern, count, 16); break;
			case 3: FillPattern<Uncached>((u8*)dst, (const u8*)pattern, 3, count, false); break;
			case 4: FillValue<Uncached>(dst, *(const u32*)pattern, count, 8); break;
			case 6: Fill48Impl<Uncached>(dst, pattern, count); break;
			case 8: FillValue<Uncached>(dst, *(const u64*)pattern, count, 4); break;
			case 12: Fill96Impl<Uncached>(dst, pattern, count); break;
			case 16: Fill128Impl<Uncached>(dst, pattern, count); break;
			default: break;
			}
		}

		// Consecutive values: singles until 16-byte alignment, then a register of 16 / sizeof(T)
		// values advanced at each store, then singles; values continue across the three parts.
		template <bool Uncached, typename T>
		void FillIndices(void* dstVoid, ureg count, T first)
		{
			u8* dst = (u8*)dstVoid;
			T value = first;
			for (; count > 0 && ((ureg)dst & 15) != 0; --count, dst += sizeof(T), ++value)
				memcpy(dst, &value, sizeof(T));
			const ureg perStore = 16 / sizeof(T);
			if (count >= perStore)
			{
				T lanes[16 / sizeof(T)];
				for (ureg i = 0; i < perStore; ++i)
					lanes[i] = (T)(value + (T)i);
				__m128i v = _mm_loadu_si128((const __m128i*)lanes);
				const __m128i step = sizeof(T) == 2 ? _mm_set1_epi16((short)perStore) : _mm_set1_epi32((int)perStore);
				for (; count >= perStore; count -= perStore, dst += 16, value = (T)(value + (T)perStore))
				{
					Store16<Uncached>(dst, v);
					v = sizeof(T) == 2 ? _mm_add_epi16(v, step) : _mm_add_epi32(v, step);
				}
			}
			for (; count > 0; --count, dst += sizeof(T), ++value)
				memcpy(dst, &value, sizeof(T));
		}

		void* NonVolatile(volatile void* p) { return const_cast<void*>(p); }

		struct SU16x3
		{
			u16 m_V[3];
		};
		struct SU32x3
		{
			u32 m_V[3];
		};
		struct SU32x4
		{
			u32 m_V[4];
		};
	}

	void Mem::Fill16(void* dst, u16 value, ureg count) { FillValue<false>(dst, value, count, 16); }
	void Mem::Fill24(void* dst, const void* pattern, ureg count)
	{
		FillPattern<false>((u8*)dst, (const u8*)pattern, 3, count, false);
	}
	void Mem::Fill32(void* dst, u32 value, ureg count) { FillValue<false>(dst, value, count, 8); }
	void Mem::Fill48(void* dst, const void* pattern, ureg count) { Fill48Impl<false>(dst, pattern, count); }
	void Mem::Fill48(void* dst, u16 a, u16 b, u16 c, ureg count)
	{
		const SU16x3 p = {{a, b, c}};
		Fill48Impl<false>(dst, &p, count);
	}
	void Mem::Fill64(void* dst, u64 value, ureg count) { FillValue<false>(dst, value, count, 4); }
	void Mem::Fill96(void* dst, const void* pattern, ureg count) { Fill96Impl<false>(dst, pattern, count); }
	void Mem::Fill96(void* dst, u32 a, u32 b, u32 c, ureg count)
	{
		const SU32x3 p = {{a, b, c}};
		Fill96Impl<false>(dst, &p, count);
	}
	void Mem::Fill128(void* dst, const void* pattern, ureg count) { Fill128Impl<false>(dst, pattern, count); }
	void Mem::Fill128(void* dst, u32 a, u32 b, u32 c, u32 d, ureg count)
	{
		const SU32x4 p = {{a, b, c, d}};
		Fill128Impl<false>(dst, &p, count);
	}
	void Mem::FillN(void* dst, const void* pattern, ureg count, u32 elementSize)
	{
		FillNImpl<false>(dst, pattern, count, elementSize);
	}
	void Mem::FillIndices16(void* dst, ureg count, u16 first) { FillIndices<false>(dst, count, first); }
	void Mem::FillIndices32(void* dst, ureg count, u32 first) { FillIndices<false>(dst, count, first); }

	void Mem::Fill16_Uncached(volatile void* dst, u16 value, ureg count)
	{
		FillValue<true>(NonVolatile(dst), value, count, 16);
	}
	void Mem::Fill24_Uncached(volatile void* dst, const void* pattern, ureg count)
	{
		FillPattern<true>((u8*)NonVolatile(dst), (const u8*)pattern, 3, count, false);
	}
	void Mem::Fill32_Uncached(volatile void* dst, u32 value, ureg count)
	{
		FillValue<true>(NonVolatile(dst), value, count, 8);
	}
	void Mem::Fill48_Uncached(volatile void* dst, const void* pattern, ureg count)
	{
		Fill48Impl<true>(NonVolatile(dst), pattern, count);
	}
	void Mem::Fill48_Uncached(volatile void* dst, u16 a, u16 b, u16 c, ureg count)
	{
		const SU16x3 p = {{a, b, c}};
		Fill48Impl<true>(NonVolatile(dst), &p, count);
	}
	void Mem::Fill64_Uncached(volatile void* dst, u64 value, ureg count)
	{
		FillValue<true>(NonVolatile(dst), value, count, 4);
	}
	void Mem::Fill96_Uncached(volatile void* dst, const void* pattern, ureg count)
	{
		Fill96Impl<true>(NonVolatile(dst), pattern, count);
	}
	void Mem::Fill96_Uncached(volatile void* dst, u32 a, u32 b, u32 c, ureg count)
	{
		const SU32x3 p = {{a, b, c}};
		Fill96Impl<true>(NonVolatile(dst), &p, count);
	}
	void Mem::Fill128_Uncached(volatile void* dst, const void* pattern, ureg count)
	{
		Fill128Impl<true>(NonVolatile(dst), pattern, count);
	}
	void Mem::Fill128_Uncached(volatile void* dst, u32 a, u32 b, u32 c, u32 d, ureg count)
	{
		const SU32x4 p = {{a, b, c, d}};
		Fill128Impl<true>(NonVolatile(dst), &p, count);
	}
	void Mem::FillN_Uncached(volatile void* dst, const void* pattern, ureg count, u32 elementSize)
	{
		FillNImpl<true>(NonVolatile(dst), pattern, count, elementSize);
	}
	void Mem::FillIndices16_Uncached(volatile void* dst, ureg count, u16 first)
	{
		FillIndices<true>(NonVolatile(dst), count, first);
	}
	void Mem::FillIndices32_Uncached(volatile void* dst, ureg count, u32 first)
	{
		FillIndices<true>(NonVolatile(dst), count, first);
	}

	void Mem::Clear_Uncached(volatile void* dst, u32 byteCount)
	{
		const u8 zero = 0;
		FillPattern<true>((u8*)NonVolatile(dst), &zero, 1, byteCount, byteCount >= 32);
	}
}
