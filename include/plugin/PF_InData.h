/*
 * PF_InData.h -- the effect context: the record the effects host fills before every call of an
 * effect plug-in, and that the pixel engine's iterators and blurs read their progress callback, the
 * effect reference and the utility callbacks from.
 */
#ifndef PF_INDATA_H
#define PF_INDATA_H

#include "PF.h"
#include "STR.h"

VT_EXTERN_C_BEGIN

/* Asks the host whether the user wants the running operation stopped: 0 goes on, PF_Interrupt_Cancel
 * (517) stops. */
typedef ErrCode (*PF_AbortFunc)(PF_ProgPtr effect_ref);
/* Reports that current of total units of work are done; an answer of PF_Interrupt_Cancel (517)
 * asks the caller to stop, any other answer lets it go on. */
typedef ErrCode (*PF_ProgressFunc)(PF_ProgPtr effect_ref, int32_t current, int32_t total);
/* A host callback whose argument list the effects host fixes with the command that installs it
 * (parameter check-out and check-in, adding parameters, the UI and audio callbacks). Cast to the
 * callback's own type before calling. */
typedef void (*PF_HostCallback)(void);

/* Called with begin 1 before and begin 0 after a long pixel operation of the engine (the fast
 * blurs), so that the host can prepare for it and tidy up after it. A nonzero answer to begin 1
 * stops the operation before it starts. */
typedef ErrCode (*PF_BeginEndFunc)(PF_ProgPtr effect_ref, int32_t begin);

/* The utility callback table that the effect context points to. The effects host builds it at
 * birth; slots are only ever appended, so an effect built against an older table keeps working.
 * A null slot is a service the host does not offer. */
typedef struct PF_UtilCallbacks {
	PF_BeginEndFunc begin_end;
} PF_UtilCallbacks;

#pragma pack(push, 2)

/* The effect context, 274 bytes in an ILP32 build, 2-byte packed, zeroed and then filled before
 * every call of an effect. Bytes the host does not fill are kept as reserved, zero. The times at
 * 132..144 are expressed in units of 1 / time_scale seconds. */
typedef struct PF_InData {
	PF_HostCallback checkout_param;        /*   0 */
	PF_HostCallback checkin_param;         /*   4 */
	PF_HostCallback add_param;             /*   8 */
	PF_AbortFunc abort;                    /*  12 */
	PF_ProgressFunc progress;              /*  16 */
	PF_HostCallback register_ui;           /*  20 */
	PF_HostCallback checkout_layer_audio;  /*  24 */
	PF_HostCallback checkin_layer_audio;   /*  28 */
	PF_HostCallback get_audio_data;        /*  32 */
	ErrCode (*new_ball)(int16_t resource_source, int32_t resource_id, const char *name,
	                    int32_t keep_copies, STR_Ball *ball);          /*  36 */
	const char *(*ball_string_lookup)(STR_Ball ball, int32_t index);   /*  40 */
	ErrCode (*dispose_ball)(STR_Ball ball);                            /*  44 */
	uint8_t reserved48[40];
	PF_UtilCallbacks *utils;               /*  88 */
	PF_ProgPtr effect_ref;                 /*  92 */
	uint8_t reserved96[4];
	int16_t version_major;                 /* 100: 12 */
	int16_t version_minor;                 /* 102: 10 */
	int32_t serial_num;                    /* 104 */
	int32_t appl_id;                       /* 108 */
	int32_t num_params;                    /* 112 */
	uint8_t reserved116[4];
	int32_t what_cpu;                      /* 120: always 3 */
	int32_t what_fpu;                      /* 124: always 0 */
	void *toolbox_globals;                 /* 128 */
	int32_t current_time;                  /* 132 */
	int32_t time_step;                     /* 136 */
	int32_t total_time;                    /* 140 */
	int32_t local_time_step;               /* 144 */
	uint32_t time_scale;                   /* 148 */
	uint8_t reserved152[60];
	Handle global_data;                    /* 212 */
	Handle sequence_data;                  /* 216 */
	Handle frame_data;                     /* 220 */
	uint8_t reserved224[34];
	void *basic_suite;                     /* 258 */
	uint8_t reserved262[12];
} PF_InData;

#pragma pack(pop)

#define PF_INDATA_VERSION_MAJOR 12
#define PF_INDATA_VERSION_MINOR 10

#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(PF_InData) == 274, "PF_InData is 274 bytes");
static_assert(offsetof(PF_InData, abort) == 12, "abort at 12");
static_assert(offsetof(PF_InData, progress) == 16, "progress at 16");
static_assert(offsetof(PF_InData, dispose_ball) == 44, "dispose_ball at 44");
static_assert(offsetof(PF_InData, utils) == 88, "utils at 88");
static_assert(offsetof(PF_InData, effect_ref) == 92, "effect_ref at 92");
static_assert(offsetof(PF_InData, version_major) == 100, "version_major at 100");
static_assert(offsetof(PF_InData, serial_num) == 104, "serial_num at 104");
static_assert(offsetof(PF_InData, num_params) == 112, "num_params at 112");
static_assert(offsetof(PF_InData, what_cpu) == 120, "what_cpu at 120");
static_assert(offsetof(PF_InData, toolbox_globals) == 128, "toolbox_globals at 128");
static_assert(offsetof(PF_InData, current_time) == 132, "current_time at 132");
static_assert(offsetof(PF_InData, time_scale) == 148, "time_scale at 148");
static_assert(offsetof(PF_InData, global_data) == 212, "global_data at 212");
static_assert(offsetof(PF_InData, frame_data) == 220, "frame_data at 220");
static_assert(offsetof(PF_InData, basic_suite) == 258, "basic_suite at 258");
#endif

VT_EXTERN_C_END

#endif
