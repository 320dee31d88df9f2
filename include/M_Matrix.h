/*
 * M_Matrix.h -- 3x3 and 4x4 double-precision matrices of the M package (included by M.h): the C
 * interface and the two classes M_Matrix3 and M_Matrix4, whose methods use the same operations.
 *
 * Conventions.
 *  - Row-major storage: element (row r, column c) of a 4x4 is mat[r][c], number 4r + c.
 *  - Points are row vectors multiplied on the left: p' = p x M. So M_ConcatMatrix4(a, b, out)
 *    gives the transform "a, then b", and the builders (translate, scale, rotate) append their
 *    transform after the one already in the matrix: m = m x T.
 *  - 4x4: the translation is in row 3 (elements 12, 13, 14), column 3 is the perspective column
 *    and element 15 the homogeneous scale. 3x3: the translation is in row 2 (elements 6, 7),
 *    elements 2 and 5 are the projective column, element 8 the homogeneous scale.
 *  - Angles are in radians. A positive rotation about z turns the x axis toward the y axis.
 *  - 1e-12 (M_MATRIX_EPSILON) is the zero threshold of inversion, axis rotation and angle
 *    extraction.
 *
 * Results. Every C function answers an ErrCode; an output may be the same record as an input.
 * A null pointer where a record is required answers 3 ("a bad parameter was passed", reported)
 * without writing anything. Package codes (reported at (17 << 16) | site, severity 8):
 *   0x1107 "unable to invert matrix."            (4x4 site 0x2D, 3x3 site 0x31, normals 0x33)
 *   0x1108 "unable to decompose matrix."         (site 0x2D)
 *   0x1109 "unable to calculate normal vector."  (site 0x2E)
 *   0x110A "unable to intersect plane."          (site 0x2F)
 *   0x1102 "overflow converting matrix to fixed point." (site 0x32)
 * The Quiet forms answer the same codes without reporting.
 */
#ifndef M_MATRIX_H
#define M_MATRIX_H

#include "VT_Base.h"
#include "M_Fixed.h"

#define M_MATRIX_EPSILON 1e-12

#pragma pack(push, 2)

typedef struct M_Vector3 {
	double x, y, z;
} M_Vector3;

typedef struct M_Vector4 {
	double x, y, z, w;
} M_Vector4;

/* A rotation quaternion: vector part x, y, z and scalar part w. The rotation by angle a about the
 * unit axis u is (u sin(a/2), cos(a/2)). */
typedef struct M_Quat {
	double x, y, z, w;
} M_Quat;

/* The result of M_DecomposeMatrix4, twelve doubles in this order. The upper 3x3 of the matrix is
 *   [ scale[0]  0         0        ]
 *   [ shear[0]  scale[1]  0        ]  x  R(rotate)
 *   [ shear[1]  shear[2]  scale[2] ]
 * with R the ordered X-Y-Z rotation of M_RotateMatrix4XYZ; the translation follows. The shears are
 * xy, xz, yz, not divided by the scales. */
typedef struct M_Matrix4Decomp {
	double translate[3];
	double scale[3];
	double shear[3];
	double rotate[3];
} M_Matrix4Decomp;

/* A 3x3 with 16.16 fixed-point elements (all nine, the projective column too). */
typedef struct M_FixMatrix3 {
	M_Fixed mat[3][3];
} M_FixMatrix3;

#ifdef __cplusplus
class M_Matrix3;
class M_Matrix4;
#else
typedef struct M_Matrix3 {
	double mat[3][3];
} M_Matrix3;

typedef struct M_Matrix4 {
	double mat[4][4];
} M_Matrix4;
#endif

/* M_GetMatrixType: bits of what a 3x3 does beyond the identity (0 is the identity). */
enum {
	M_MatrixTypeIdentity = 0,
	M_MatrixTypeTranslate = 1,   /* elements 6 or 7 nonzero */
	M_MatrixTypeScale = 2,       /* element 0 or 4 other than 1 */
	M_MatrixTypeOffDiagonal = 4, /* elements 1 or 3 nonzero: rotation or skew */
	M_MatrixTypePerspective = 8  /* elements 2 or 5 nonzero, or element 8 other than 1 */
};

#pragma pack(pop)

VT_EXTERN_C_BEGIN

/* ---- 4x4: building and combining --------------------------------------------------------------- */

VT_EXPORT ErrCode M_IdentityMatrix4(M_Matrix4 *m);
VT_EXPORT ErrCode M_ZeroMatrix4(M_Matrix4 *m);
/* equal = 1 when all sixteen elements compare equal (exactly; 0.0 equals -0.0, NaN equals nothing). */
VT_EXPORT ErrCode M_EqualMatrix4(const M_Matrix4 *a, const M_Matrix4 *b, int32_t *equal);
/* Change of basis: rows 0-2 are the x, y, z of u, v, w; column 3 is zero; row 3 is (0, 0, 0, 1). */
VT_EXPORT ErrCode M_SetMatrix4CoB(const M_Vector4 *u, const M_Vector4 *v, const M_Vector4 *w,
                                  M_Matrix4 *m);
/* out = a x b: a is applied first to row-vector points. */
VT_EXPORT ErrCode M_ConcatMatrix4(const M_Matrix4 *a, const M_Matrix4 *b, M_Matrix4 *out);
VT_EXPORT ErrCode M_TransposeMatrix4(const M_Matrix4 *m, M_Matrix4 *out);
/* The determinant by cofactor expansion. */
VT_EXPORT ErrCode M_GetMatrix4Determinant(const M_Matrix4 *m, double *det);

/* The inverse by cofactors. When -1e-12 < det < 1e-12 the matrix is singular: singular (may be
 * null) becomes 1, out receives the adjugate (the transposed cofactor matrix, not divided by the
 * determinant) and the answer is 0x1107, not reported. Otherwise singular is 0. */
VT_EXPORT ErrCode M_InverseMatrix4Quiet(const M_Matrix4 *m, M_Matrix4 *out, int32_t *singular);
/* The same, reporting a singular matrix ("unable to invert matrix.", site 0x2D). */
VT_EXPORT ErrCode M_InverseMatrix4(const M_Matrix4 *m, M_Matrix4 *out);

/* m = m x translation / scale. */
VT_EXPORT ErrCode M_TranslateMatrix4(double x, double y, double z, M_Matrix4 *m);
VT_EXPORT ErrCode M_ScaleMatrix4(double x, double y, double z, M_Matrix4 *m);
/* m = m x the rotation by angle about the axis (x, y, z) through the origin; the axis need not be
 * unit length. An axis shorter than 1e-12 leaves m unchanged. */
VT_EXPORT ErrCode M_RotateMatrix4(double x, double y, double z, double angle, M_Matrix4 *m);
/* The ordered X-Y-Z rotation: starting from W, W is rotated by rx about the x axis as W maps it,
 * then by ry about the y axis as the updated W maps it, then by rz about the z axis likewise (an
 * axis mapped to within 1e-12 of zero is skipped). With concatenate set, W starts as the identity
 * and m becomes m x W (for rotations alone, p x Rz x Ry x Rx); otherwise W starts as m and m
 * becomes W. */
VT_EXPORT ErrCode M_RotateMatrix4XYZPlus(double rx, double ry, double rz, int32_t concatenate,
                                         M_Matrix4 *m);
/* M_RotateMatrix4XYZPlus with concatenate set. */
VT_EXPORT ErrCode M_RotateMatrix4XYZ(double rx, double ry, double rz, M_Matrix4 *m);
/* The ordered X-Y-Z angles of the rotation in the upper 3x3 of m (which should be a pure rotation):
 * ry in [-pi/2, pi/2], rx and rz in [-pi, pi]. At gimbal lock (cos ry within 1e-12 of zero) rx is 0
 * and the whole remaining rotation is in rz. */
VT_EXPORT ErrCode M_GetOrderedXYZRotationFromMatrix(const M_Matrix4 *m, double *rx, double *ry,
                                                    double *rz);
/* The ordered X-Y-Z angles of the rotation by angle about axis (any length; a zero-length axis
 * gives three zeros). */
VT_EXPORT ErrCode M_ConvertAxisAngleToOrderedXYZRotation(const M_Vector3 *axis, double angle,
                                                         double *rx, double *ry, double *rz);

/* Splits m into translation, scale, shear and ordered X-Y-Z rotation (see M_Matrix4Decomp). The
 * matrix is first divided by element 15. A mirroring matrix gives negative scales (all three, the
 * shears changing sign with them) with a proper rotation. An axis of zero scale gets the direction
 * that completes a right-handed rotation. Fails when element 15 is 0 or the perspective column (elements 3, 7, 11) is
 * not empty: decomp is then all zeros and the answer 0x1108; with failed given (may be null) it
 * becomes 1 and nothing is reported, without it the failure is reported ("unable to decompose
 * matrix.", site 0x2D). failed is 0 after success. */
VT_EXPORT ErrCode M_DecomposeMatrix4(const M_Matrix4 *m, M_Matrix4Decomp *decomp, int32_t *failed);

/* ---- 4x4: quaternions ---------------------------------------------------------------------------- */

/* The rotation matrix of q (non-unit quaternions are normalised implicitly); translation zero,
 * element 15 one. A zero quaternion answers 3 (reported) and gives the identity. */
VT_EXPORT ErrCode M_QuatToMatrix4(const M_Quat *q, M_Matrix4 *m);
/* The unit quaternion of the rotation in the upper 3x3 of m (which should be a pure rotation). */
VT_EXPORT ErrCode M_Matrix4ToQuat(const M_Matrix4 *m, M_Quat *q);
/* Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc (b is negated when
 * a . b < 0); nearly equal rotations are interpolated linearly. Both inputs are normalised first;
 * the output is a unit quaternion. t outside [0, 1] extrapolates. A zero quaternion answers 3
 * (reported) and gives the identity rotation (0, 0, 0, 1). */
VT_EXPORT ErrCode M_Slerp(const M_Quat *a, const M_Quat *b, double t, M_Quat *out);

/* ---- 4x4: normals, embedding, transforms -------------------------------------------------------- */

/* The matrix that transforms normals and plane equations (a, b, c, d) as row vectors: the
 * transposed inverse of m. When m is singular (see M_InverseMatrix4Quiet) out receives the
 * transposed adjugate -- the cofactor matrix, which still maps normals to the right directions up
 * to scale -- singular (may be null) becomes 1 and the answer is 0x1107. */
VT_EXPORT ErrCode M_CalcNormalMatrix4Quiet(const M_Matrix4 *m, M_Matrix4 *out, int32_t *singular);
/* The same, reporting a singular matrix ("unable to invert matrix.", site 0x33). */
VT_EXPORT ErrCode M_CalcNormalMatrix4(const M_Matrix4 *m, M_Matrix4 *out);

/* Embeds a 2-D transform into 3-D: rows and columns 0 and 1 stay, row and column 2 of the 3x3
 * (translation, projective column, homogeneous scale) become row and column 3; z passes unchanged
 * (element 10 is 1). */
VT_EXPORT ErrCode M_Matrix3ToMatrix4(const M_Matrix3 *m3, M_Matrix4 *m4);
/* The same, but z is scaled by the 2-D transform's uniform scale, sqrt(|m00 m11 - m01 m10|), so
 * that a layer scaled by s in x and y also scales its depth by s. */
VT_EXPORT ErrCode M_Matrix3ToMatrix4Uniform(const M_Matrix3 *m3, M_Matrix4 *m4);

/* out = the point (in, 1) x m, divided by the resulting w. A w of exactly 0 (a point mapped to
 * infinity) leaves the coordinates undivided. */
VT_EXPORT ErrCode M_TransformVector3(const M_Matrix4 *m, const M_Vector3 *in, M_Vector3 *out);
/* out = in x m, then x, y, z divided by the resulting w and w set to 1; a w of exactly 0 leaves out
 * undivided (a direction, w 0). */
VT_EXPORT ErrCode M_TransformVector4(const M_Matrix4 *m, const M_Vector4 *in, M_Vector4 *out);
/* out = in x m, not divided. */
VT_EXPORT ErrCode M_TransformVector4NoDivide(const M_Matrix4 *m, const M_Vector4 *in, M_Vector4 *out);
/* M_TransformVector3 on count points from in to out (out may be in). count < 0 answers 3. */
VT_EXPORT ErrCode M_Transform3DFloatPoints(const M_Matrix4 *m, int32_t count, const M_Vector3 *in,
                                           M_Vector3 *out);
/* Each 2-D point is taken as (h, v, 0, 1), transformed by m and divided by the resulting w (as
 * M_TransformVector3): out receives the projected h and v. out may be in. count < 0 answers 3. */
VT_EXPORT ErrCode M_3DTransform2DPoints(const M_Matrix4 *m, int32_t count, const M_FloatPoint *in,
                                        M_FloatPoint *out);

/* ---- planes, rays, lines ---------------------------------------------------------------------------
 * A plane is (a, b, c, d) with a x + b y + c z + d = 0 and (a, b, c) of unit length; its positive
 * side is where a x + b y + c z + d > 0. */

/* The plane through p0, p1, p2; its normal is (p1 - p0) x (p2 - p0) normalised, so the points run
 * counter-clockwise seen from the positive side. Coincident or collinear points answer 0x1109
 * ("unable to calculate normal vector.", site 0x2E); plane is then all zeros. */
VT_EXPORT ErrCode M_GetPlaneEquation(const M_Vector3 *p0, const M_Vector3 *p1, const M_Vector3 *p2,
                                     M_Vector4 *plane);
/* The plane through point with the given normal (any length). A normal shorter than 1e-12 answers
 * 0x1109 (reported, site 0x2E); plane is then all zeros. */
VT_EXPORT ErrCode M_GetPlaneEquation2(const M_Vector3 *point, const M_Vector3 *normal,
                                      M_Vector4 *plane);
/* Intersects the line origin + t direction with plane: t (may be null) and the point hit. t may be
 * negative (the plane lies behind the origin); callers that want a half-line test its sign. A
 * direction parallel to the plane (|normal . direction| < 1e-12) answers 0x110A ("unable to
 * intersect plane.", site 0x2F); t and hit are then zero. */
VT_EXPORT ErrCode M_RayIntersectPlane(const M_Vector4 *plane, const M_Vector3 *origin,
                                      const M_Vector3 *direction, double *t, M_Vector3 *hit);
/* Clips the segment p0-p1 to the closed positive side of plane (for example the near plane
 * (0, 0, 1, -near) before a perspective divide). An endpoint on the negative side is moved to the
 * crossing point. visible becomes 0 when no part of the segment remains (p0 and p1 unchanged),
 * else 1. */
VT_EXPORT ErrCode M_Clip3DLine(const M_Vector4 *plane, M_Vector3 *p0, M_Vector3 *p1,
                               int32_t *visible);

/* ---- 3x3 ----------------------------------------------------------------------------------------- */

VT_EXPORT ErrCode M_SetIdentityMatrix(M_Matrix3 *m);
/* m = m x translation / rotation about the origin / scale. */
VT_EXPORT ErrCode M_TranslateMatrix(double x, double y, M_Matrix3 *m);
VT_EXPORT ErrCode M_RotateMatrix(double angle, M_Matrix3 *m);
VT_EXPORT ErrCode M_ScaleMatrix(double x, double y, M_Matrix3 *m);
/* out = a x b (a applied first). */
VT_EXPORT ErrCode M_ConcatMatrix(const M_Matrix3 *a, const M_Matrix3 *b, M_Matrix3 *out);
/* As M_InverseMatrix4Quiet: threshold 1e-12, the adjugate in out and 0x1107 when singular. */
VT_EXPORT ErrCode M_InverseMatrixQuiet(const M_Matrix3 *m, M_Matrix3 *out, int32_t *singular);
/* The same, reporting a singular matrix ("unable to invert matrix.", site 0x31). */
VT_EXPORT ErrCode M_InverseMatrix(const M_Matrix3 *m, M_Matrix3 *out);
VT_EXPORT ErrCode M_EqualMatrix(const M_Matrix3 *a, const M_Matrix3 *b, int32_t *equal);
/* type = the M_MatrixType... bits of m (exact comparisons with 0 and 1). */
VT_EXPORT ErrCode M_GetMatrixType(const M_Matrix3 *m, int32_t *type);

/* The 2-D point transforms work in place on count points (count < 0 answers 3): each point is
 * (h, v, 1) x m, divided by the resulting w unless that is exactly 0. Integer points are rounded to
 * the nearest integer (halves away from zero) and clamped to the 16-bit range; fixed points are
 * rounded to the nearest 1/65536 and become M_FIXED_MARKER when out of the 16.16 range. */
VT_EXPORT ErrCode M_TransformPoints(const M_Matrix3 *m, int32_t count, M_Point *points);
VT_EXPORT ErrCode M_TransformFixPoints(const M_Matrix3 *m, int32_t count, M_FixedPoint *points);
VT_EXPORT ErrCode M_TransformFloatPoints(const M_Matrix3 *m, int32_t count, M_FloatPoint *points);
/* The four corners of rect transformed as points, in the order top-left, top-right, bottom-right,
 * bottom-left. isRect (may be null) becomes 1 when the result is still an axis-aligned rectangle
 * (no perspective, and either no off-diagonal terms or a quarter turn), else 0.
 * M_TransformFloatRect takes an integer rectangle and gives float corners; M_TransformRect a
 * fixed-point rectangle and fixed-point corners. */
VT_EXPORT ErrCode M_TransformFloatRect(const M_Matrix3 *m, const M_Rect *rect, M_FloatPoint corners[4],
                                       int32_t *isRect);
VT_EXPORT ErrCode M_TransformRect(const M_Matrix3 *m, const M_FixedRect *rect,
                                  M_FixedPoint corners[4], int32_t *isRect);

/* ---- 3x3 in 16.16 fixed point --------------------------------------------------------------------
 * Each operation converts to double precision, works as its double form and converts back, rounding
 * to the nearest 1/65536. A result element outside the 16.16 range (or equal to the marker
 * M_FIXED_MARKER) answers 0x1102 ("overflow converting matrix to fixed point.", site 0x32) and
 * leaves the output as it was. */

VT_EXPORT ErrCode M_Float2FixMatrix(const M_Matrix3 *in, M_FixMatrix3 *out);
VT_EXPORT ErrCode M_Fix2FloatMatrix(const M_FixMatrix3 *in, M_Matrix3 *out);
VT_EXPORT ErrCode M_SetIdentityFixMatrix(M_FixMatrix3 *m);
VT_EXPORT ErrCode M_TranslateFixMatrix(M_Fixed x, M_Fixed y, M_FixMatrix3 *m);
/* angle in 16.16 radians. */
VT_EXPORT ErrCode M_RotateFixMatrix(M_Fixed angle, M_FixMatrix3 *m);
VT_EXPORT ErrCode M_ScaleFixMatrix(M_Fixed x, M_Fixed y, M_FixMatrix3 *m);
VT_EXPORT ErrCode M_ConcatFixMatrix(const M_FixMatrix3 *a, const M_FixMatrix3 *b, M_FixMatrix3 *out);
/* As M_InverseMatrixQuiet when singular is given (nothing reported), as M_InverseMatrix when it is
 * null. A singular matrix leaves the adjugate in out when that fits 16.16 (else out as it was). */
VT_EXPORT ErrCode M_InverseFixMatrix(const M_FixMatrix3 *m, M_FixMatrix3 *out, int32_t *singular);
VT_EXPORT ErrCode M_EqualFixMatrix(const M_FixMatrix3 *a, const M_FixMatrix3 *b, int32_t *equal);
VT_EXPORT ErrCode M_FixTransformPoints(const M_FixMatrix3 *m, int32_t count, M_FixedPoint *points);
VT_EXPORT ErrCode M_FixTransformRect(const M_FixMatrix3 *m, const M_FixedRect *rect,
                                     M_FixedPoint corners[4], int32_t *isRect);

VT_EXTERN_C_END

#ifdef __cplusplus

#pragma pack(push, 2)

/* A 4x4 matrix with methods over the C functions above; the same record as the C M_Matrix4. It has
 * no constructor (a default-constructed matrix is uninitialised, like the C record). Methods that
 * can fail answer the C function's ErrCode. */
class VT_EXPORT M_Matrix4 {
public:
	double mat[4][4];

	void SetIdentity();
	void SetZero();
	/* Change of basis from the x, y, z of u, v, w (M_SetMatrix4CoB). */
	void SetCOB(const M_Vector4 &u, const M_Vector4 &v, const M_Vector4 &w);
	/* These append to the transform: *this = *this x T. */
	void Translate(double x, double y, double z);
	void RotateXYZ(double x, double y, double z);
	void RotateAxis(double x, double y, double z, double angle);
	void Scale(double x, double y, double z);
	/* Inverts in place; a singular matrix is reported and left unchanged. */
	ErrCode Invert();
	/* Inverts in place and answers true; a singular matrix is left unchanged and answers false. */
	bool InvertQuiet();
	/* p = p x *this for homogeneous points, not divided. The array forms answer 3 for count < 0
	 * or a null array with count > 0. */
	ErrCode TransformPoints(int32_t count, M_Vector4 *points) const;
	void TransformPoint(M_Vector4 &point) const;
	double Determinant() const;
	/* M_DecomposeMatrix4, reporting a failure. */
	ErrCode Decompose(M_Matrix4Decomp &decomp) const;
	/* *this = *this x b. */
	M_Matrix4 &operator*=(const M_Matrix4 &b);
	bool operator==(const M_Matrix4 &b) const;
	bool operator!=(const M_Matrix4 &b) const;
	/* The 2-D transform embedded as M_Matrix3ToMatrix4 does. */
	M_Matrix4 &operator=(const M_Matrix3 &m3);
	void Transpose();
	/* Appends a perspective projection toward the plane z = 0 seen from the eye at
	 * (0, 0, -distance): w becomes 1 + z / distance, so points on z = 0 keep their place and
	 * farther points (z > 0) come closer to the axis after the divide. distance 0 answers 3. */
	ErrCode Project(double distance);
	M_Matrix4 &operator+=(const M_Matrix4 &b);
	M_Matrix4 &operator-=(const M_Matrix4 &b);
	bool IsZero() const;
	/* p = p x *this divided by w (M_TransformVector4): false when w was 0 and p stays undivided. */
	bool TransformPointAndDivide(M_Vector4 &point) const;
	ErrCode TransformPointsAndDivide(int32_t count, M_Vector4 *points) const;
	/* The same without the test for w = 0 (the caller knows every point is in front of the eye). */
	void TransformPointAndDivideFast(M_Vector4 &point) const;
	ErrCode TransformPointsAndDivideFast(int32_t count, M_Vector4 *points) const;
};

/* A 3x3 matrix with methods over the C functions above; the same record as the C M_Matrix3. */
class VT_EXPORT M_Matrix3 {
public:
	double mat[3][3];

	void SetIdentity();
	void SetZero();
	/* These append to the transform: *this = *this x T. */
	void Translate(double x, double y);
	void Rotate(double angle);
	/* Rotation about the point (x, y). */
	void Rotate(double angle, double x, double y);
	void Scale(double x, double y);
	/* Scale about the point (xOrigin, yOrigin). */
	void Scale(double x, double y, double xOrigin, double yOrigin);
	/* Inverts in place; a singular matrix is reported and left unchanged. */
	ErrCode Invert();
	/* Inverts in place and answers true; a singular matrix is left unchanged and answers false. */
	bool InvertQuiet();
	/* Homogeneous points (x, y, w) x *this, not divided. The array forms answer 3 for count < 0 or
	 * a null array with count > 0. */
	ErrCode TransformPoints(int32_t count, M_Vector3 *points) const;
	/* 2-D points, divided (M_TransformPoints, M_TransformFixPoints, M_TransformFloatPoints). */
	ErrCode TransformPoints(int32_t count, M_Point *points) const;
	ErrCode TransformPoints(int32_t count, M_FixedPoint *points) const;
	ErrCode TransformPoints(int32_t count, M_FloatPoint *points) const;
	void TransformPoint(M_Vector3 &point) const;
	void TransformPoint(M_FloatPoint &point) const;
	/* M_TransformFloatRect and M_TransformRect; isRect may be null. */
	void TransformRect(const M_Rect &rect, M_FloatPoint corners[4], bool *isRect) const;
	void TransformRect(const M_FixedRect &rect, M_FixedPoint corners[4], bool *isRect) const;
	/* The M_MatrixType... bits. */
	int32_t GetType() const;
	/* *this = *this x b. */
	M_Matrix3 &operator*=(const M_Matrix3 &b);
	bool operator==(const M_Matrix3 &b) const;
	bool operator!=(const M_Matrix3 &b) const;
	M_Matrix3 &operator=(const M_FixMatrix3 &fixed);
	void Transpose();
	double Determinant() const;
	/* Replaces the matrix by its adjugate (the transposed cofactor matrix). */
	void Adjoint();
	M_Matrix3 &operator+=(const M_Matrix3 &b);
	M_Matrix3 &operator-=(const M_Matrix3 &b);
	/* The 2-D part of a 3-D transform: m4 without row 2 and column 2. */
	void AssignFromByDroppingZ(const M_Matrix4 &m4);
	/* m4 without the given row and column (each 0..3); others answer 3 and leave *this as it was. */
	ErrCode AssignFromByDroppingIndices(const M_Matrix4 &m4, int32_t row, int32_t column);
	bool IsZero() const;
	/* (x, y, w) x *this, then x and y divided by w and w set to 1: false when w was 0 and the point
	 * stays undivided. */
	bool TransformPointAndDivide(M_Vector3 &point) const;
	ErrCode TransformPointsAndDivide(int32_t count, M_Vector3 *points) const;
};

#pragma pack(pop)

static_assert(sizeof(M_Matrix4) == 128 && sizeof(M_Matrix3) == 72, "matrix records are 16 and 9 doubles");
static_assert(sizeof(M_Matrix4Decomp) == 96 && sizeof(M_FixMatrix3) == 36, "matrix record sizes");

#endif

#endif
