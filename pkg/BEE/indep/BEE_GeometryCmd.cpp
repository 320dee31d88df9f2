/*
 * BEE_GeometryCmd.cpp -- the geometry's commands: the exclusive auto-orient modes and re-parenting
 * a layer without moving it.
 *
 * Re-parenting works out every new stream value from the layer as it stands before anything
 * changes (the world matrix at the composition's current time for constant streams, at each key
 * time for keyed ones), and only then writes them: a value written early would otherwise move the
 * layer at the times still to be worked out.
 */
#include "BEE/indep/BEEp_Geometry.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "BEE_LayerCmd.h"

namespace {

constexpr uint32_t kOrientModes[] = {BEE_SwitchAutoOrientPath, BEE_SwitchOrientCamera, BEE_SwitchOrientPOI};
/* The walk over key times starts at -10800 seconds. */
constexpr T_Time kWalkStart = {-6480000, 600};

/* ---- parents ----------------------------------------------------------------------------------- */

/* Whether candidate is layer or one of its descendants (candidate's chain of parents reaches
 * layer). A chain longer than the composition's layers is a loop: counted as reaching. */
bool ReachesLayer(BEE_LayerH candidate, BEE_LayerH layer)
{
	const BEE_ItemH comp = BEEp_LayerRec(layer).comp;
	int32_t steps = comp ? BEEp_Count(BEEp_Rec(comp).u.comp.layers) + 1 : 1;
	for (BEE_LayerH at = candidate; at; --steps) {
		if (at == layer || steps < 0)
			return true;
		const int32_t parentID = BEEp_LayerRec(at).parentID;
		BEE_LayerH next = nullptr;
		if (parentID != 0 && comp)
			BEE_LookupLayerID(comp, (uint32_t)parentID, &next);
		at = next;
	}
	return false;
}

bool InCompList(BEE_LayerH layer)
{
	int32_t index = -1;
	return BEE_LayerIndex(layer, &index) == VT_ErrNone && index >= 0;
}

/* ---- re-parenting ------------------------------------------------------------------------------ */

/* The streams a re-parenting rewrites, in order. */
std::vector<int32_t> TransformStreams(const BEE_Layer &rec)
{
	std::vector<int32_t> types;
	if (rec.kind != BEE_LayerAV)
		types.push_back(BEE_StreamAnchor);
	for (int32_t type : {BEE_StreamPosition, BEE_StreamScale, BEE_StreamXRotation, BEE_StreamYRotation,
	                     BEE_StreamZRotation, BEE_StreamOrientation})
		types.push_back(type);
	return types;
}

struct StreamValues {
	int32_t dimensions = 0;
	double values[4] = {0, 0, 0, 0};
};
using Solution = std::map<int32_t, StreamValues>;


/* The stream values that make the layer's own matrix `local` under parent, at layer time t. */
ErrCode Decompose(BEE_LayerH layer, BEE_LayerH parent, const T_Time &t, const M_Matrix4 &local,
                  const M_Matrix4 &oldParentWorld, const M_Matrix4 &newParentInverse, Solution *out)
{
	const BEE_Layer rec = BEEp_LayerRec(layer);
	const bool is3D = BEEp_LayerIs3D(rec);
	double src = 1.0, dst = 1.0;
	if (ErrCode err = BEEp_LayerAspectsUnder(layer, parent, &src, &dst))
		return err;
	double anchor[4] = {0, 0, 0, 0}, rotation[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
	if (rec.kind == BEE_LayerAV)
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamAnchor, t, anchor))
			return err;
	/* undo the anchor step, then the aspect steps around the linear part */
	M_Matrix4 m;
	m.SetIdentity();
	m.Translate(anchor[0], anchor[1], is3D ? anchor[2] : 0.0);
	m *= local;
	const double position[3] = {m.mat[3][0], m.mat[3][1], m.mat[3][2]};
	M_Matrix4 linear;
	linear.SetIdentity();
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			linear.mat[r][c] = m.mat[r][c] * (r == 0 ? 1.0 / src : 1.0) * (c == 0 ? dst : 1.0);
	if (is3D) {
		M_Matrix4 autoOrient;
		if (ErrCode err = BEE_GetLayerAutoOrientMatrix(layer, &t, &autoOrient))
			return err;
		autoOrient.Transpose();
		linear *= autoOrient;
	}
	/* linear = scale x rotation: the rows' lengths are the scales */
	double scale[3];
	for (int r = 0; r < 3; ++r) {
		scale[r] = std::sqrt(linear.mat[r][0] * linear.mat[r][0] + linear.mat[r][1] * linear.mat[r][1] +
		                     linear.mat[r][2] * linear.mat[r][2]);
		if (!is3D && r == 2)
			scale[r] = 1.0;
	}
	if (linear.Determinant() < 0.0)
		scale[0] = -scale[0];
	M_Matrix4 rotationMatrix;
	rotationMatrix.SetIdentity();
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			rotationMatrix.mat[r][c] = scale[r] != 0.0 ? linear.mat[r][c] / scale[r] : (r == c ? 1.0 : 0.0);

	Solution s;
	s[BEE_StreamPosition] = {is3D ? 3 : 2, {position[0], position[1], position[2], 0}};
	s[BEE_StreamScale] = {is3D ? 3 : 2, {scale[0] * 100.0, scale[1] * 100.0, scale[2] * 100.0, 0}};
	if (!is3D) {
		double angle = std::atan2(rotationMatrix.mat[0][1], rotationMatrix.mat[0][0]) * 57.29577951308232;
		double pathAngle = 0.0;
		if (ErrCode err = BEEp_PathAngle(layer, t, &pathAngle))
			return err;
		/* the matrix adds the path angle itself */
		angle -= pathAngle;
		s[BEE_StreamZRotation] = {1, {angle, 0, 0, 0}};
	} else {
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamXRotation, t, rotation))
			return err;
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamYRotation, t, y))
			return err;
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamZRotation, t, z))
			return err;
		const double xyz[3] = {rotation[0], y[0], z[0]};
		/* the orientation takes what the X, Y and Z rotations leave */
		M_Matrix4 rotations;
		rotations.SetIdentity();
		BEEp_AppendRotationXYZ(xyz, rotations);
		rotations.Transpose();
		M_Matrix4 orientation = rotationMatrix;
		orientation *= rotations;
		double angles[3];
		BEEp_RotationAngles(orientation, angles);
		for (double &a : angles)
			if (a < 0.0)
				a += 360.0;
		s[BEE_StreamOrientation] = {3, {angles[0], angles[1], angles[2], 0}};
		s[BEE_StreamXRotation] = {1, {xyz[0], 0, 0, 0}};
		s[BEE_StreamYRotation] = {1, {xyz[1], 0, 0, 0}};
		s[BEE_StreamZRotation] = {1, {xyz[2], 0, 0, 0}};
	}
	if (rec.kind != BEE_LayerAV) {
		double poi[4] = {0, 0, 0, 0};
		if (ErrCode err = BEEp_LayerStreamValue(layer, BEE_StreamAnchor, t, poi))
			return err;
		M_Vector3 p = {poi[0], poi[1], poi[2]};
		M_TransformVector3(&oldParentWorld, &p, &p);
		M_TransformVector3(&newParentInverse, &p, &p);
		s[BEE_StreamAnchor] = {3, {p.x, p.y, p.z, 0}};
	}
	*out = s;
	return VT_ErrNone;
}

/* The solution at layer time t: false (nothing to write) where a parent matrix cannot be inverted. */
ErrCode SolveAt(BEE_LayerH layer, BEE_LayerH parent, const T_Time &t, Solution *solution, bool *solved)
{
	*solved = false;
	T_Time compTime;
	if (ErrCode err = BEE_LayerToCompTime(layer, &t, &compTime))
		return err;
	M_Matrix4 world, oldParent, newParentInverse;
	if (ErrCode err = BEE_GetLayerToWorldMatrix3D(layer, &t, &world))
		return err;
	if (ErrCode err = BEEp_ParentWorld4(layer, t, &oldParent))
		return err;
	newParentInverse.SetIdentity();
	if (parent) {
		if (ErrCode err = BEEp_WorldAtCompTime(parent, compTime, &newParentInverse))
			return err;
		int32_t singular = 0;
		M_InverseMatrix4Quiet(&newParentInverse, &newParentInverse, &singular);
		if (singular)
			return VT_ErrNone;
	}
	if (!BEEp_LayerIs3D(BEEp_LayerRec(layer))) {
		/* a flat layer keeps to the composition plane */
		world.mat[2][2] = 1.0;
		world.mat[3][2] = 0.0;
	}
	M_Matrix4 local = world;
	local *= newParentInverse;
	if (ErrCode err = Decompose(layer, parent, t, local, oldParent, newParentInverse, solution))
		return err;
	*solved = true;
	return VT_ErrNone;
}

bool Varies(TDB_StreamHandle stream)
{
	return !((**stream).flags & TDB_StreamConstant);
}

/* The next key time after `after` among the varying streams (in layer time); *found 0 at the end. */
ErrCode NextKeyTime(const std::vector<TDB_StreamHandle> &streams, const T_Time &after, T_Time *next, bool *found)
{
	*found = false;
	for (TDB_StreamHandle stream : streams) {
		int32_t has = 0, index = 0;
		T_Time keyTime;
		if (ErrCode err = TDB_FindKeyTime(stream, &after, 0, 0, &has, &index, &keyTime))
			return err;
		if (!has)
			continue;
		int32_t order = 0;
		T_CompareTime(&keyTime, next, &order);
		if (!*found || order < 0) {
			*next = keyTime;
			*found = true;
		}
	}
	return VT_ErrNone;
}

struct KeyedSolution {
	T_Time time;
	Solution values;
};

ErrCode Reparent(BEE_LayerH layer, BEE_LayerH parent)
{
	const BEE_Layer &rec = BEEp_LayerRec(layer);
	BEE_CompPart part;
	std::memcpy(&part, &BEEp_Rec(rec.comp).u.comp, sizeof part);
	T_Time now;
	if (ErrCode err = BEE_CompToLayerTime(layer, &part.currentTime, &now))
		return err;
	std::vector<std::pair<int32_t, TDB_StreamHandle>> constant;
	std::vector<TDB_StreamHandle> varying;
	std::map<TDB_StreamHandle, int32_t> typeOf;
	for (int32_t type : TransformStreams(BEEp_LayerRec(layer))) {
		TDB_StreamHandle stream = nullptr;
		if (ErrCode err = BEE_GetStream(layer, type, &stream))
			return err;
		if (!stream)
			continue;
		typeOf[stream] = type;
		if (Varies(stream))
			varying.push_back(stream);
		else
			constant.emplace_back(type, stream);
	}
	/* everything is worked out first, from the layer as it stands */
	Solution atNow;
	bool solvedNow = false;
	if (!constant.empty())
		if (ErrCode err = SolveAt(layer, parent, now, &atNow, &solvedNow))
			return err;
	std::vector<KeyedSolution> keyed;
	T_Time at = kWalkStart;
	for (;;) {
		T_Time next = at;
		bool found = false;
		if (ErrCode err = NextKeyTime(varying, at, &next, &found))
			return err;
		if (!found)
			break;
		KeyedSolution k = {next, {}};
		bool solved = false;
		if (ErrCode err = SolveAt(layer, parent, next, &k.values, &solved))
			return err;
		if (solved)
			keyed.push_back(k);
		at = next;
	}
	/* then written */
	if (solvedNow)
		for (const auto &[type, stream] : constant)
			if (ErrCode err = BEE_CmdSetStreamValue(stream, nullptr, atNow[type].values))
				return err;
	for (const KeyedSolution &k : keyed)
		for (TDB_StreamHandle stream : varying) {
			int32_t index = TDB_NO_INDEX;
			if (ErrCode err = TDB_GetKeyIndex(stream, &k.time, 0, &index))
				return err;
			if (index == TDB_NO_INDEX)
				continue;
			const StreamValues &v = k.values.at(typeOf[stream]);
			if (ErrCode err = BEE_CmdSetStreamValue(stream, &k.time, v.values))
				return err;
		}
	return BEE_CmdSetLayerParent(layer, parent);
}

} // namespace

ErrCode BEE_CmdSetLayerOrient(BEE_LayerH layer, uint32_t mode)
{
	if (mode != 0 && mode != BEE_SwitchAutoOrientPath && mode != BEE_SwitchOrientCamera && mode != BEE_SwitchOrientPOI)
		return BEEp_BadParam(BEEp_SiteGeomOrientCmd, "BEE_CmdSetLayerOrient");
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGeomOrientCmd))
		return err;
	return BEEp_InGroup(BEEp_Str(BEEp_StrGeomUndoAutoOrient), 0, [&]() -> ErrCode {
		for (uint32_t bit : kOrientModes)
			if (bit != mode && (BEEp_LayerRec(layer).switches & bit))
				if (ErrCode err = BEE_CmdSetLayerSwitch(layer, bit, 0))
					return err;
		if (mode && !(BEEp_LayerRec(layer).switches & mode))
			return BEE_CmdSetLayerSwitch(layer, mode, 1);
		return VT_ErrNone;
	});
}

ErrCode BEE_VerifyValidPossibleParentLayer(BEE_LayerH layer, BEE_LayerH parent, int32_t *valid)
{
	if (!valid)
		return BEEp_BadParam(BEEp_SiteGeomParentCmd, "BEE_VerifyValidPossibleParentLayer");
	*valid = 0;
	if (ErrCode err = BEEp_CheckLayer(layer, BEEp_SiteGeomParentCmd))
		return err;
	if (!parent) {
		*valid = 1;
		return VT_ErrNone;
	}
	if (ErrCode err = BEEp_CheckLayer(parent, BEEp_SiteGeomParentCmd))
		return err;
	*valid = BEEp_LayerRec(parent).comp == BEEp_LayerRec(layer).comp && InCompList(parent) &&
	         !ReachesLayer(parent, layer);
	return VT_ErrNone;
}

ErrCode BEE_CmdSetLayerParentNoJump(BEE_LayerH layer, BEE_LayerH parent)
{
	int32_t valid = 0;
	if (ErrCode err = BEE_VerifyValidPossibleParentLayer(layer, parent, &valid))
		return err;
	if (!valid) {
		if (parent && BEEp_LayerRec(parent).comp == BEEp_LayerRec(layer).comp && ReachesLayer(parent, layer)) {
			Up_ReportErrString(BEEp_Loc(BEEp_SiteGeomParentCmd), U_SevError, BEEp_Str(BEEp_StrGeomParentLoop));
			return VT_ErrBadParam;
		}
		return BEEp_CmdBadArg(BEE_CmdIdSetLayerParent);
	}
	if (!InCompList(layer) || !BEEp_IsItem(BEEp_LayerRec(layer).comp))
		return BEEp_CmdBadArg(BEE_CmdIdSetLayerParent);
	return BEEp_InGroup(nullptr, BEE_CmdIdSetLayerParent, [&] { return Reparent(layer, parent); });
}
