//----------------------------------------------------------------------------
// maths_matrix.cpp - matrix inverses.
//----------------------------------------------------------------------------
#include "qz_maths/maths_matrix.h"

namespace QuarzelFX
{
	namespace
	{
		// Determinant of the 3x3 block made of rows (rowA, rowB) given as 2x2 minors
		// `d(p, q)` over column pairs, expanded along `row` for the columns a < b < c.
		template <typename TMinor> float ExpandMinor(const CFloat4& row, u32 a, u32 b, u32 c, const TMinor& d)
		{
			return (row[a] * d(b, c) - row[b] * d(a, c)) + row[c] * d(a, b);
		}
	} // namespace

	void TMatrixInternalTools<float, 4, 4>::Invert(const CFloat4x4& source, CFloat4x4& target)
	{
		const CFloat4x4 m = source; // source and target may be the same matrix
		auto d01 = [&m](u32 p, u32 q) { return m[0][p] * m[1][q] - m[0][q] * m[1][p]; };
		auto d23 = [&m](u32 p, u32 q) { return m[2][p] * m[3][q] - m[2][q] * m[3][p]; };

		// minors[i][j]: determinant of m without row i and column j.
		float minors[4][4];
		for (u32 j = 0; j < 4; j++)
		{
			u32 cols[3];
			u32 k = 0;
			for (u32 c = 0; c < 4; c++)
				if (c != j)
					cols[k++] = c;
			minors[0][j] = ExpandMinor(m[1], cols[0], cols[1], cols[2], d23);
			minors[1][j] = ExpandMinor(m[0], cols[0], cols[1], cols[2], d23);
			minors[2][j] = ExpandMinor(m[3], cols[0], cols[1], cols[2], d01);
			minors[3][j] = ExpandMinor(m[2], cols[0], cols[1], cols[2], d01);
		}
		const float det =
		    m[0][2] * minors[0][2] + (m[0][0] * minors[0][0] - m[0][1] * minors[0][1]) - m[0][3] * minors[0][3];
		const float q = 1.0f / det;
		for (u32 i = 0; i < 4; i++)
			for (u32 j = 0; j < 4; j++)
			{
				// Row i of the inverse is the cofactor column i: C(j, i) = (-1)^(i+j) M(j, i).
				const float cof = ((i + j) & 1) ? -minors[j][i] : minors[j][i];
				target[i][j] = cof * q;
			}
	}

	void TMatrixInternalTools<float, 3, 3>::Invert(const CFloat3x3& source, CFloat3x3& target)
	{
		const CFloat3x3 m = source;
		const CFloat3 c0 = Cross(m[1], m[2]);
		const CFloat3 c1 = Cross(m[2], m[0]);
		const CFloat3 c2 = Cross(m[0], m[1]);
		const float q = 1.0f / Dot(m[0], c0);
		for (u32 i = 0; i < 3; i++)
		{
			target[i][0] = c0[i] * q;
			target[i][1] = c1[i] * q;
			target[i][2] = c2[i] * q;
		}
	}
} // namespace QuarzelFX
