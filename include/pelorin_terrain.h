/* C interface of the terrain algorithm library: records, status codes and exported functions. */
#ifndef PELORIN_TERRAIN_H
#define PELORIN_TERRAIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define PELORIN_API __declspec(dllexport)
#else
#define PELORIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Host functions for progress, cancellation, texts and memory notices. A null slot is one that does nothing (a
   null cancel_requested never asks to stop), so a zero-filled record means "no callbacks"; texts are valid only
   during the call. */
typedef struct Callbacks {
  void (*progress)(double percent); /* 0 to 100 */
  bool (*cancel_requested)(void);   /* true asks the run to stop */
  void (*info)(const char* text);
  void (*reserved3)(void); /* never called */
  void (*error)(const char* text);
  void (*memory_budget_begin)(size_t bytes); /* before a run */
  void (*memory_budget_end)(size_t bytes);   /* after a run, with the same value */
  bool (*reserved7)(void);                   /* never called */
} Callbacks;

/* What every algorithm export returns. */
typedef int32_t RunStatus;
enum { RUN_FINISHED = 0, RUN_CANCELLED = 1, RUN_OUT_OF_DEVICE_MEMORY = 2, RUN_FAILED = 3 };

/* One compute device. Strings are owned by the library: release records with FreeDevices or FreeDeviceInfo. */
typedef struct DeviceRecord {
  char* reserved_text; /* always "" */
  int32_t type;        /* 1 native CPU, 2 other CPU, 3 integrated GPU, 4 discrete GPU, 5 other */
  char* backend;       /* "CUDA", "HIP", "Level Zero", "OpenCL", "Native" or "Unknown" */
  char* vendor;
  char* name;
  char* property47;     /* decimal text of the device's vendor number */
  bool reserved_flag;   /* always false */
  bool driver_outdated; /* listed, but CreateSyclQueue refuses it */
} DeviceRecord;

/* An opened device queue. */
typedef struct PelorinQueue PelorinQueue;

/* Lists the usable devices: *records receives an array of *count records (never null, also for none). */
PELORIN_API void GetDevices(DeviceRecord** records, int32_t* count);
PELORIN_API void FreeDevices(DeviceRecord* records);

/* Opens a queue on the device named by specification: exactly "cpu" (the runtime picks a CPU), or five fields
   separated by '/': "type/backend/vendor/name/property47". The first field is the word of the record's type code,
   not its number: "Cpu" (1), "CpuAccelerated" (2), "GpuIntegrated" (3), "GpuDiscrete" (4) or "Accelerator" (5);
   the other four are the backend, vendor, name and property47 texts of a DeviceRecord from GetDevices, byte for
   byte. A record {type 1, "Native", "GenuineIntel", "Intel(R) Xeon(R) CPU", "4294967295"} is named by
   "Cpu/Native/GenuineIntel/Intel(R) Xeon(R) CPU/4294967295". Fields after the fifth are ignored; a backend "HIP"
   opens nothing. Null when no device matches, its driver is outdated, or anything fails. The record receives the
   texts of device scans and asynchronous device errors from now on. */
PELORIN_API PelorinQueue* CreateSyclQueue(const char* specification, const Callbacks* callbacks);
PELORIN_API void DestroySyclQueue(PelorinQueue* queue);

/* The record of a queue's device, or null after reporting an error; release with FreeDeviceInfo. */
PELORIN_API DeviceRecord* GetDeviceInfo(PelorinQueue* queue);
PELORIN_API void FreeDeviceInfo(DeviceRecord* record);

/* Median filter of a square grid, in place. */
typedef struct MedianFilterParameters {
  uint32_t size;       /* the grid is size x size floats, row-major */
  int32_t radius;      /* window radius, 1 to 8 (larger radii filter as 8, smaller as 1) */
  uint32_t iterations; /* number of passes */
} MedianFilterParameters;

/* Returns 0, or 3 for a missing queue, grid or record, a size of 0, an asynchronous device error, or any other
   failure (2 when device memory ran out); on failure before the first pass the grid is untouched. Every value is
   ranked as the float it is, infinities and NaN included, and values of 1e8 or more sort among the window's
   padding of 1e8. A cell becomes the mean of the three middle values, summed first: values larger in size than a
   third of the float range (about 1.13e38) can overflow the sum and give infinities. */
PELORIN_API RunStatus MedianFilter(PelorinQueue* queue, float* grid, const MedianFilterParameters* parameters);

/* Particle erosion over a Laplacian pyramid. A grid value of 1 is height_scale world units high; the grid's
   width is terrain_size world units wide. Angles are in degrees. Every field that is read must be finite.
   When shape_strength is above 0, the shaping of every level that runs iterations must stay stable, or heights
   grow without bound: the level's strength s = shape_strength x 0.4^u(max(0, f + k - 1 - B)) at most 1, since a
   pass lowers a cell by up to s times its mean drop; and its smoothing weight s x g x 0.02 x (1 - shape_factor) at
   most 2 / (1 + 4 x 0.7071 x 0.1464472), about 1.4142, with the level's gain g = max(1, 2^u(max(0, f + k - 1))),
   which about doubles per level. Here k counts the levels coarser than the level, f (0 to 1) is the coarsest
   level's weight, B = log2(1 / shape_scale) (100 for 0) and u(t) = t - 0.1 + 0.1 e^(-10 t). A shape_strength of
   at most 1 meets the first bound on every level; the second binds on the finest levels of deep pyramids. Above a
   shape_factor of 1 the smoothing sharpens, and nothing bounds that: such runs can grow without limit and
   overflow, at once for shape_factors beyond about 1e19. Carving moves a cell by at most 256 height units per flow
   launch (its sums saturate beyond). */
typedef struct ParallelErosionParameters {
  int32_t width;       /* columns of every grid */
  int32_t height;      /* rows of every grid */
  float terrain_size;  /* above 0 */
  float height_scale;  /* above 0 */
  float feature_size;  /* world length of the largest features shaped; sets the number of levels; 0 or more */
  float reserved20;    /* not read */
  float iterations;    /* particle iterations per level, before the level's weight */
  uint32_t reserved28; /* not read */
  int32_t seed;
  float erosion_strength; /* 0 or more */
  float reserved40;       /* not read */
  float shape_strength;   /* shaping after every iteration when above 0; bounded by level (above) */
  float shape_factor;     /* 0 smooths, 1 only cuts steep slopes back, above 1 sharpens */
  float shape_scale;      /* relative size below which shaping fades; 0 for no fading; 0 or more */
  float slope_factor;
  float slope_limit_angle;
  float flat_deposition; /* 0 or more */
  float flat_angle;
  float band_deposition; /* 0 or more */
  float band_angle;
  float capacity_blend; /* weight of the constant part of the carving depth against the slope-driven one, 0 to 1 */
} ParallelErosionParameters;

/* Erodes heights in place and fills flow (min(1, visits / 1000)), deposition and erosion; all grids are
   height x width floats, row-major. spawn_density (optional) is the chance that a particle is kept where it
   spawns (0 or less keeps none, above 1 every one); unused is never read. Returns 0, 1 when the host cancelled, 2
   when device memory is short, 3 on bad arguments (a record outside the ranges above among them) or any other
   failure. Heights are not checked: slopes far beyond any terrain (world slopes from about 1e18, that is height
   differences x height_scale per cell width) can overflow the slope arithmetic. */
PELORIN_API RunStatus ParallelErosionSimulation(PelorinQueue* queue, float* heights, const float* spawn_density,
                                                float* flow, float* deposition, void* unused, float* erosion,
                                                const ParallelErosionParameters* parameters,
                                                const Callbacks* callbacks);

/* Thermal shaping of a heightfield over a Laplacian pyramid, in place. */
typedef struct ThermalShaperParameters {
  int32_t width;       /* columns of every grid */
  int32_t height;      /* rows of every grid; width x height must be below 2^31 */
  float scale;         /* non-zero; the pyramid has about log2(width x level_span / scale) levels */
  float slope_divisor; /* non-zero and of the sign of scale; a level's slopes are scaled by its columns x scale /
                          slope_divisor: slope_divisor / (columns x scale) and its reciprocal must be normal
                          floats (not 0, subnormal or infinite) for width columns and for min(width, 2) */
  float level_span;    /* width x level_span / scale must be finite and not negative */
  float blend;         /* 0 returns the input bit for bit, 1 the fully shaped heights; other values extrapolate */
  float strength;      /* zero or positive fills valleys and cuts peaks; negative wears down ridges and fills pits */
  float detail_gain;   /* gain of each finer level's detail when a coarser level is merged back */
} ThermalShaperParameters;

/* Reshapes heights (height x width floats, row-major) in place; mask (optional, same size, read only) weights
   the lowering per cell: finite values of 0 or more (no pass lowers a cell below its steepest drop, whatever the
   weight). Every float parameter must be finite. Returns 0, 2 when device memory is short, 3 without a text for a
   null queue, heights, record or callbacks, and 3 on other bad arguments (a record or mask outside the ranges above
   among them) or any other failure; on failure the heights are left as they came. Heights and masks are not
   checked for size: values far beyond any terrain (from about 1e36 in size), or a detail_gain or blend that scales
   the relief out of the float range, overflow. */
PELORIN_API RunStatus ThermalShaper_Process(PelorinQueue* queue, float* heights, const float* mask,
                                            const ThermalShaperParameters* parameters, const Callbacks* callbacks);

/* Thermal erosion over a Laplacian pyramid: material weathers off slopes steeper than the talus angle and slides
   downhill. All grids are height x width floats, row-major. */
typedef struct ThermalParameters {
  int32_t width;          /* columns of every grid */
  int32_t height;         /* rows of every grid */
  float duration;         /* 1 runs 2560 iterations on the coarsest levels; finite and positive */
  float erosion_rate;     /* finite, 0 or more */
  float curvature;        /* 0 to 1: 0 weathers uniformly, 0.25 by slope, 1 by slope and convexity */
  float talus_angle;      /* degrees; finite, 0 or more */
  float feature_size;     /* world length that sets the number of levels; 0 or more (infinite: the deepest) */
  float world_size;       /* world width of the grid; finite and positive */
  float world_height;     /* world height of a grid value of 1; finite and positive, and the cell size
                             world_size / (columns x world_height) a normal float for 2 to width columns */
  float sediment_removal; /* fraction of arriving loose material that is lost, 0 to 1 */
  bool use_erosion_mask;
  bool use_sediment_mask;
} ThermalParameters;

/* Erodes heights in place and fills sediment (the loose layer) and erosion (the weathered amount); their input
   contents are ignored. erosion_mask and sediment_mask are optional (null), read only, and used only when their
   flag is set and the grid has more than one cell; a mask in use holds weights from 0 to 1 (of the weathered
   amount, and of the lost fraction). Returns 0, 1 when the host cancelled (the partial result is written), 2 when
   device memory is short, 3 on bad arguments (null queue, grid, record or callbacks, a size below 1, a duration,
   world size or world height that is not finite and positive, a field or mask outside the ranges above) or any
   other failure. Heights are not checked: slopes far beyond any terrain (world slopes from about 1e18, that is
   height differences x world_height per cell width) can overflow the slope arithmetic. */
PELORIN_API RunStatus ThermalSimulation(PelorinQueue* queue, float* heights, float* sediment, float* erosion,
                                        const float* erosion_mask, const float* sediment_mask,
                                        const ThermalParameters* parameters, const Callbacks* callbacks);

/* Drainage of a heightfield: walks run downhill from one jittered point per cell (thinned by an optional seeding
   mask) over the pit-filled heights, in at most 32 batches, and the flow map counts how often each cell is crossed,
   with a weight that saturates. Grids are height x width floats, row-major. */
typedef struct FlowParameters {
  int32_t width;            /* columns of every grid */
  int32_t height;           /* rows of every grid; width x height must be below 2^31 */
  float walk_length_factor; /* long walks take L = width x walk_length_factor + 2 steps; L must lie in (0, 2^24] */
  float path_raise;         /* finite; after each batch every visit raises the walked heights by 1e-5 x path_raise */
  int32_t seed;             /* seeds the points, the shuffles and the walks; used as its 32 unsigned bits */
} FlowParameters;

/* Fills flow_map (its input contents are ignored) with values in [0, 1]. heights and seed_mask (optional, null:
   every cell seeds) are only read; a mask value is the probability that its cell seeds (0 or less never, 1 or more
   and NaN always). Returns 0 (also when no cell seeds: flow_map is then all zero), 1 when the host cancelled (the
   batches done so far are in flow_map), 2 when device memory is short, 3 on bad arguments (null queue, grid, record
   or callbacks, a size below 1, 2^31 cells or more, a walk_length_factor or path_raise that is not finite, an L
   outside its range) or any other failure. Heights are not checked: NaN heights stop the walks that meet them, and
   a pit-filled height is one of the heights given. */
PELORIN_API RunStatus FlowSimulation(PelorinQueue* queue, const float* heights, float* flow_map, const float* seed_mask,
                                     const FlowParameters* parameters, const Callbacks* callbacks);

/* Colour transport over a heightfield: walks run downhill from one jittered point per cell (thinned by an optional
   seeding mask) over the pit-filled heights, in at most 32 batches, carrying the colours of the cells they pass and
   blending them into the cells further down. Grids are height x width floats, row-major. */
typedef struct ColorTransportParameters {
  int32_t width;            /* columns of every grid */
  int32_t height;           /* rows of every grid; width x height must be below 2^31 */
  float walk_length_factor; /* long walks take L = width x walk_length_factor + 2 steps; L must lie in (0, 2^24] */
  float carry_bias;         /* finite, not -0.1; a cell's own colour weighs 16 / (carry_bias + 0.1) - 14 */
  float blend_rate;         /* within [0, 1]; the fraction of the way to the blended colour a batch moves a cell */
  float path_raise;         /* finite; after each batch every visit raises the walked heights by 1e-5 x path_raise */
  float transport_amount;   /* finite; how far a walk carries a colour before it picks up the cell's own */
  uint8_t no_random_directions; /* non-zero: walks follow the slope and their own momentum only */
  uint8_t reserved29[3];        /* never read */
  int32_t seed;                 /* seeds the points, the shuffles and the walks; used as its 32 unsigned bits */
} ColorTransportParameters;

/* Moves the colours of colour1, colour2 and colour3 (changed in place) downhill. input_heights, seed_mask
   (optional, null: every cell seeds) and length_grid (optional, null: factor 1 for every walk) are only read; a
   mask value is the probability that its cell seeds (0 or less never, 1 or more and NaN always); a length_grid
   value scales the steps of the walks starting in its cell. Returns 0 (also when no cell seeds: the colours are
   then unchanged), 1 when the host cancelled (the batches done so far are in the colours), 2 when device memory is
   short, 3 on bad arguments (null queue, heights, colour channel, record or callbacks, a size below 1, 2^31 cells
   or more, a field outside the ranges above) or any other failure. The same input gives the same colours on any
   thread count. Colours and heights are not checked: values far beyond any terrain or colour can overflow the sums
   of a batch, and a colour that is not finite spoils the colours of the cells its walks reach. */
PELORIN_API RunStatus ColorTransportSimulation(PelorinQueue* queue, const float* input_heights, float* colour1,
                                               float* colour2, float* colour3, const float* seed_mask,
                                               const float* length_grid, const ColorTransportParameters* parameters,
                                               const Callbacks* callbacks);

/* Rock debris scattered over a square heightfield: particles placed at random in batches of at most 1024 slide
   down the slopes and are drawn as rocks merged into the heights. Grids are resolution x resolution floats,
   row-major. */
typedef struct DebrisParameters {
  uint32_t resolution;       /* N: the side of every grid, at least 1 and below 2^31 */
  float extent;              /* finite, above 0: world length of a grid side; particles lie in [0, extent] */
  float height_scale;        /* finite, above 0: world height of a grid value of 1; a slope whose square passes
                                the float range (rise per run above about 1.8e19, as a height_scale far beyond
                                the terrain's or a tiny extent gives) counts as upright */
  uint32_t particle_count;   /* particles of the run */
  float max_size;            /* finite, above 0, and max_size / height_scale finite: world size of the largest
                                particle */
  float min_size;            /* finite, 0 to 3 x max_size: world size of the smallest particle (sizes above
                                max_size give flatter rocks; past 3 x max_size a rock would stand upside down) */
  float friction;            /* finite: friction coefficient of the motion */
  float deflection;          /* finite: weight of the deflection when a particle hits a steeper slope; outside
                                [0, 1] impacts can speed a particle up, and one whose speed passes the float
                                range leaves the domain at that step */
  uint32_t reserved32;       /* never read */
  uint8_t render_unmoved;    /* non-zero: particles that end where they were placed are drawn too */
  uint8_t reserved37[3];     /* never read */
  int32_t size_distribution; /* 0: sizes uniform between min_size and max_size; else most sizes near min_size */
  uint32_t seed;             /* seeds the particles (0 places as 0xA2351342 does) and the rock shapes' noise */
} DebrisParameters;

/* Scatters debris over height (raised in place where rocks lie). rock_value and debris_mask are overwritten: a
   random value in [0, 1] of the rock that raised a cell, 0 elsewhere, and 1 where rock_value is above 0, 0
   elsewhere. speed_trail receives 0.001 x the speed of the particles at the cells they cross (where several
   cross one cell, the mark of the latest step of the latest batch, the largest of that step's) and keeps its
   contents elsewhere. The results are the same bits on any thread count. A particle that slides out of the
   square stops at its first position outside and is drawn there like the others: the part of its rock that
   reaches into the grid lies along the border, so where the terrain drains outward the outer cells gather more
   rocks than the interior. A rock stands up to about 0.3 x max_size / height_scale grid units above the terrain,
   more on steep ground; heights are not checked, so rocks that later batches pile on earlier ones, or that stand
   on a terrain near the float range, can pass it. Reports no progress beyond the start and never asks the cancel
   query. */
PELORIN_API RunStatus DebrisSimulation(PelorinQueue* queue, float* height, float* rock_value, float* debris_mask,
                                       float* speed_trail, const DebrisParameters* parameters,
                                       const Callbacks* callbacks);

/* Sand moved by the wind and by avalanches over a square heightfield of width x width cells, for
   ceil(duration x 2560) iterations. */
typedef struct DuneParameters {
  int32_t width;           /* columns W: at least 26, and equal to height */
  int32_t height;          /* rows H: equal to width; W x H below 2^31 */
  float duration;          /* finite, 0 or more, ceil(duration x 2560) below 2^31 */
  float detail_limit;      /* read only by the level's pyramid reconstruction, which a run does not use */
  uint32_t reserved16;     /* never read */
  float repose_angle;      /* finite, degrees: sand slides down slopes steeper than the talus k x atan(the angle in
                              radians), which must not come out as minus infinity (an infinite k, from a
                              vertical_extent of 0, with an angle of the other sign); an angle of 0 gives 0 */
  uint32_t reserved24;     /* never read */
  float horizontal_extent; /* finite, not 0 together with vertical_extent: a cell is
                              k = horizontal_extent / (W x vertical_extent) height units wide */
  float vertical_extent;   /* finite, not 0 together with horizontal_extent */
} DuneParameters;

/* Moves sand over a terrain. height holds on entry the terrain without the sand and on return the surface, the
   terrain plus the final sand; sand holds the sand's thickness, changed in place. trails receives the density of
   the wind's trails (all 0 when the run is cancelled). Sends "Execution time: <ms> ms" through the information
   slot when the run ends. Returns 0 (also when the host cancelled), 2 when device memory is short, 3 on bad
   arguments (null queue, grid, record or callbacks, a record outside the ranges above) or any other failure.
   Heights and sand are not checked: values from about 1e36 in size, or a talus beyond about 1e37, overflow the
   slope arithmetic. */
PELORIN_API RunStatus DuneSimulation(PelorinQueue* queue, float* height, float* sand, float* trails,
                                     const DuneParameters* parameters, const Callbacks* callbacks);

/* Light of a heightfield: diffuse light of a directional light, its shadows, ambient occlusion and their
   composition in three colour channels; also the sun exposure over a range of days. Grids are height x width floats,
   row-major; a stored height h stands for the world height height_scale x h. */
typedef struct ShadeParameters {
  int32_t width;                  /* columns of every grid */
  int32_t height;                 /* rows of every grid; equal to width when a ray pass runs */
  float extent;                   /* world size of the grid along its width; a cell is extent / width wide both ways */
  float height_scale;             /* world height of a stored height of 1 */
  float light_direction[3];       /* towards the light (x along columns, y along rows, z up), not normalised */
  int32_t shadow_samples;         /* -8, -4: fixed patterns along the light; m >= 0: 3m(m + 1) + 1 ring samples */
  float light_cone_angle;         /* degrees: full apex angle of the cone of ring samples; 0 is a point light */
  int32_t ao_mode;                /* 0: occlusion ray-marched at full resolution; else through a pyramid */
  int32_t ao_subdivisions;        /* icosphere subdivisions giving the occlusion rays at full resolution */
  int32_t hybrid_ao_subdivisions; /* icosphere subdivisions giving the occlusion rays through the pyramid */
  int32_t pyramid_levels;         /* levels of the occlusion pyramid */
  float intensity;                /* multiplies both light colours */
  float sun_intensity;            /* intensity of the direct light */
  float sky_intensity;            /* intensity of the ambient light */
  float sun_color[3];             /* colour of the direct light, channels 0 to 2 */
  float sky_color[3];             /* colour of the ambient light, channels 0 to 2 */
  float albedo;                   /* reflectance of every cell when no albedo grids are given */
  int32_t first_day;              /* first day of the year of the sun exposure */
  int32_t last_day;               /* last day, included; below first_day the range runs over the end of the year */
  float latitude;                 /* degrees */
  float azimuth_offset;           /* degrees added to every sun azimuth */
  float extinction;               /* atmospheric attenuation of sunlight; 0: none */
  uint8_t direct_light;           /* non-zero: the direct light is computed and composed */
  uint8_t ambient_light;          /* non-zero: the ambient light is composed */
  uint8_t shadows;                /* non-zero, with direct_light: the shadow pass runs */
  uint8_t ambient_occlusion;      /* non-zero, with ambient_light: occlusion darkens the ambient light */
  uint8_t keep_occlusion;         /* non-zero: the occlusion grid is taken as given instead of computed */
  uint8_t reserved117[3];         /* never read */
} ShadeParameters;

/* Shades heights (read only) into the grids the switches of parameters select: diffuse (direct_light), shadow, the
   lit fraction of the direct light (direct_light and shadows), occlusion (ambient_light and ambient_occlusion;
   read as given with keep_occlusion) and always composed_0 to composed_2, the composed light. The albedo grids
   are used when all three are given, else parameters->albedo. A grid no selected stage touches may be null and
   keeps its contents. Returns RUN_FINISHED, RUN_OUT_OF_DEVICE_MEMORY or RUN_FAILED, never RUN_CANCELLED; a
   record that selects shadows or ambient occlusion needs height == width <= 32767, with shadows shadow_samples
   at most 17. */
PELORIN_API RunStatus Shade(PelorinQueue* queue, const float* heights, float* diffuse, float* shadow, float* occlusion,
                            float* composed_0, float* composed_1, float* composed_2, const float* albedo_0,
                            const float* albedo_1, const float* albedo_2, const ShadeParameters* parameters,
                            const Callbacks* callbacks);

/* Sun exposure: into exposure, the direct sunlight each cell of heights (read only) receives over the days
   first_day to last_day of parameters at latitude, the sun's azimuth turned by azimuth_offset and its light
   attenuated by extinction; about 2.68 x the mean over the sampled sun positions of the cosine of incidence on lit
   cells, never negative. The record needs height == width, 2 to 65535 cells, day numbers 1 to 366 and a finite
   extinction of at least 0; extent and height_scale give the terrain's shape and no other field is read. Only
   the error slot of callbacks is called: no progress, cancel query or memory notices. Returns RUN_FINISHED,
   RUN_OUT_OF_DEVICE_MEMORY or RUN_FAILED, never RUN_CANCELLED. */
PELORIN_API RunStatus SunLightIntegral(PelorinQueue* queue, const float* heights, float* exposure,
                                       const ShadeParameters* parameters, const Callbacks* callbacks);

/* A triangle mesh rendered into a heightfield: the mesh is fitted into the grid (x along the columns, y along the
   rows, z in height units of width x height_ratio cells), turned, zoomed and moved, then rasterized. */
typedef struct MeshParameters {
  int32_t width;                   /* columns; doubled in place by a supersampled render */
  int32_t height;                  /* rows; doubled in place by a supersampled render */
  int32_t point_count;             /* points of a point-cloud render; not read by MeshRasterizer_RenderMesh */
  float height_ratio;              /* a height of 1 spans width x height_ratio cells; the renders take any value
                                      of it, zoom and the offsets, and a placed height that leaves the float range
                                      draws as +infinity (or loses to the floor as -infinity) */
  float rotation_x;                /* degrees about the x axis */
  float rotation_y;                /* degrees about the y axis */
  float rotation_z;                /* degrees about the z axis */
  float zoom;                      /* factor on the scale that fits the mesh's box into the grid */
  float offset_x;                  /* box centre at width x (0.5 + offset_x) */
  float offset_y;                  /* box centre at height x (0.5 - offset_y) */
  float offset_z;                  /* box centre at height 0.5 + offset_z; the floor of snap_bottom */
  float displacement_scale;        /* factor on the blended map value; displacement only */
  float displacement_offset;       /* added to the blended map value; displacement only */
  uint8_t horizontal_displacement; /* non-zero: vertices move only horizontally; displacement only */
  uint8_t snap_bottom;             /* non-zero: the mesh is lowered or raised until its lowest point is at offset_z */
  uint8_t supersample;             /* non-zero: rendered at twice the width and height and averaged back (by the
                                      sum of quarters where the sum would overflow) */
  uint8_t reserved55;              /* never read */
} MeshParameters;

/* A triangle mesh; its arrays are never written. Elements are four 32-bit values, the fourth never read. */
typedef struct MeshData {
  const float* vertices; /* x, y, z, unused: 4 floats per vertex */
  uint32_t vertex_count;
  uint32_t reserved12;       /* never read */
  const uint32_t* triangles; /* three vertex indices below vertex_count, unused: 4 values per triangle */
  uint32_t triangle_count;
  uint32_t reserved28;  /* never read */
  const float* normals; /* per-vertex normals of any length, 4 floats each; displacement only */
} MeshData;

/* Renders mesh over heights (the floor: a cell keeps the larger of its height and the mesh's surface) and, when
   triangle_ids is not null, writes the random id of the triangle that won a cell into it (other cells keep their
   ids). Returns RUN_FINISHED, RUN_OUT_OF_DEVICE_MEMORY or RUN_FAILED, never RUN_CANCELLED; refuses with
   RUN_FAILED and an error text a missing argument, a width or height below 1, a supersampled size past the 32-bit
   range, an array missing for a non-zero count, or a triangle index at or above vertex_count. */
PELORIN_API RunStatus MeshRasterizer_RenderMesh(PelorinQueue* queue, const MeshData* mesh, float* heights,
                                                float* triangle_ids, MeshParameters* parameters,
                                                const Callbacks* callbacks);

/* Renders mesh over heights (each cell keeps the larger of its height and the mesh's surface) after moving every
   vertex along its normal by a height read from three maps of width x height cells: displacement_xy sampled at
   (x, y), displacement_xz at (x, z), displacement_yz at (y, z), blended by the normal's z, y and x components
   (|n| when horizontal_displacement is set, n^4 otherwise, over their sum). The move is displacement_scale x
   (displacement_offset + blend): along the unit horizontal part of the normal when horizontal_displacement is set,
   along the whole normal otherwise. Mesh x and y are fractions of the grid, z a height times height_ratio; only
   triangles with ((P1 - P0) x (P2 - P0)).z <= 0 in cells cover cells. Returns RUN_FINISHED,
   RUN_OUT_OF_DEVICE_MEMORY or RUN_FAILED, never RUN_CANCELLED; refuses with RUN_FAILED and an error text a missing
   argument, a width or height below 1, a supersampled size past the 32-bit range, an array missing for a non-zero
   count, or a triangle index at or above vertex_count. */
PELORIN_API RunStatus MeshRasterizer_RenderMeshWithTriplanarDisplacement(
    PelorinQueue* queue, const MeshData* mesh, float* heights, const float* displacement_xy,
    const float* displacement_xz, const float* displacement_yz, MeshParameters* parameters, const Callbacks* callbacks);

/* Bakes the tangent-space normal map of heights relative to a coarse mesh laid over them: mesh x and y are
   fractions of the grid (x times width and y times height are cells), z is a height times height_ratio; only
   triangles with ((P1 - P0) x (P2 - P0)).z <= 0 in cells cover cells, and none whose area is lost in rounding.
   For every cell, x_channel, y_channel and z_channel receive the heightfield's normal where the ray from the mesh
   along its interpolated normal meets it, in the frame (tangent, tangent x normal, normal) mapped from [-1, 1] to
   [0, 1], and sample_positions (two floats per cell: x, y in cells) the point met, kept within
   [0, width - 1] x [0, height - 1]: a ray that leaves that rectangle first samples where it leaves, and one from a
   centre of the last column or row (half a cell beyond the rectangle) that looks further out samples the border
   beside its centre. A cell no triangle covers gets (0.5, 0.5, 1) at its centre. All grids are width x height
   cells; heights come back unchanged, the record is not written and supersample changes only the memory
   estimate. Returns RUN_FINISHED, RUN_OUT_OF_DEVICE_MEMORY or RUN_FAILED, never RUN_CANCELLED; refuses with
   RUN_FAILED and an error text a missing argument, a width or height below 1, a height_ratio that is not finite
   and positive, an array missing for a non-zero count, or a triangle index at or above vertex_count. The slopes
   are summed in float: neighbouring heights that differ by more than about 8e17, or heights near the float limit,
   overflow them, and the channels of those cells come back NaN. */
PELORIN_API RunStatus MeshRasterizer_ComputeTangentSpaceNormals(PelorinQueue* queue, const MeshData* mesh,
                                                                float* heights, float* x_channel, float* y_channel,
                                                                float* z_channel, float* sample_positions,
                                                                const MeshParameters* parameters,
                                                                const Callbacks* callbacks);

/* 3D cellular noise under a heightfield: a lattice of cells, each with one jittered feature point, spans the
   grid (extent_x x frequency cells across its width, extent_y x frequency along its height, and
   ((frequency x z_stretch) x height_range) / world_size cells per height unit); a cell is filled when its point
   lies below the terrain. Pixel (j, i) lies at lattice point (j x cells per pixel, i x cells per pixel), with no
   half-pixel offset, and shows the cells of the lattice columns within two of its own: the levels far above the
   highest height, which no cell fills, and the columns no pixel shows, where cells are finer than pixels, are
   left out. */
typedef struct Cellular3DParameters {
  int32_t width;       /* columns of every grid, at least 1 */
  int32_t height;      /* rows of every grid, at least 1 */
  float frequency;     /* lattice cells per unit of extent, 0 or more (NaN: 512); the run writes back the value it
                          used: at most 512, lowered so that the estimated lattice holds about 1e8 cells */
  float mask_strength; /* gap between filled cells, in lattice units (times the mask value when there is a mask):
                          a filled cell's weight is 1 - gap, and a weight of exactly 0 empties the cell */
  float extent_x;      /* finite, 0 or more */
  float extent_y;      /* finite, 0 or more */
  float height_range;  /* finite, 0 or more: multiplies the vertical cells */
  float jitter_x;      /* amplitude of the feature point's offset from the cell's centre, in cells */
  float jitter_y;
  float jitter_z;
  int32_t seed;
  float world_size;  /* finite, above 0: divides the vertical cells */
  float z_stretch;   /* finite, 0 or more: multiplies the vertical cells */
  int32_t generator; /* 0: feature points from a linear congruential generator; else from xorshift */
} Cellular3DParameters;

/* Renders the top surface of the Voronoi cells of the filled cells' feature points over heights (height x width
   floats, row-major, read as the terrain and overwritten with the surface, 0 where no cell covers a pixel) and the
   random value in [0, 1] of the cell that forms it into ids (0 where none). mask (optional, same size, read only)
   scales mask_strength per cell. Device memory, which both memory notices carry and the device check takes: 12
   bytes per pixel plus 24 per expected cell, summed in float, with (extent_x x f + 5) x (extent_y x f + 5) x
   (((f x z_stretch) x height_range) / world_size + 5) cells for f the frequency at most 512, each factor shrunk
   with the frequency where their product passes 1e8 (about 2.4 GB then); or 12 bytes per pixel and 24 per cell
   that the render makes where that is more (its margins do not shrink with the frequency). Returns 0, 2 when
   device memory is short (frequency already written back), 3 without a text for a null queue, heights, ids,
   record or callbacks, and 3 with an error text and nothing written for a record outside the ranges above, a
   vertical cell size ((frequency x z_stretch) x height_range) / world_size that is not finite and above 0 (with a
   finite reciprocal) after the frequency is lowered, or a lattice of 2^31 cells or more along an axis or in all,
   left-out columns and levels counted; 3 also for any other failure. Heights come out between 0 and the largest
   float. Reports progress 0 only and never asks the cancel query. */
PELORIN_API RunStatus Cellular3D_Render(PelorinQueue* queue, float* heights, const float* mask, float* ids,
                                        Cellular3DParameters* parameters, const Callbacks* callbacks);

/* Stamps: small height patches from an atlas placed at instances' positions, merged into a height x width height
   grid by maximum, with an id grid telling which instance raised each cell. Grids are row-major floats. */
typedef struct StampInstance {
  float x;       /* finite: position along the width, in cells (cell i covers [i, i + 1)) */
  float y;       /* finite: position along the height, in cells */
  int32_t stamp; /* index of the instance's stamp in the atlas, 0 or more */
  float z;       /* receives the terrain height under the position on a CPU device; read by no run */
} StampInstance;

typedef struct StampInstancerParameters {
  int32_t width;          /* columns of the height and id grids, at least 1 */
  int32_t height;         /* rows of the height and id grids, at least 1 */
  int32_t atlas_width;    /* columns of the atlas, 0 or more */
  int32_t atlas_height;   /* rows of the atlas, 0 or more */
  uint32_t stamp_width;   /* columns of one stamp */
  uint32_t stamp_height;  /* rows of one stamp */
  int32_t instance_count; /* instances, 0 or more */
} StampInstancerParameters;

/* Stamps every instance into heights (changed in place): stamp k is the k-th block of stamp_width x stamp_height
   values of the atlas (rows of stamp_width), which must lie within its atlas_width x atlas_height values. Each
   instance takes the terrain height at (x - 0.5, y - 0.5), read bilinearly before any stamp, as its base; its
   stamp, centred on column trunc(x) - stamp_width / 2 and row trunc(y) - stamp_height / 2, adds the base to
   each value (a value of exactly 0 counts as -99999) and raises the cells below it. A raised cell's id becomes
   the instance's id, a value in (0, 1] drawn from its index; among equal values the lowest index wins, and a value
   equal to the cell's raises nothing. atlas and instances may be null when instance_count is 0. Returns
   RUN_FINISHED, RUN_OUT_OF_DEVICE_MEMORY or RUN_FAILED (for a null queue, heights, ids, record or callbacks among
   others); reports no progress and never asks the cancel query. */
PELORIN_API RunStatus StampInstancer_Populate(PelorinQueue* queue, float* heights, float* ids, const float* atlas,
                                              StampInstance* instances, const StampInstancerParameters* parameters,
                                              const Callbacks* callbacks);

/* Renders a cloud of parameters->point_count points (x, y, z floats, x and y in cells of the grid) as a surface:
   points in or beyond the outermost ring of cells move to -10 or size + 9, the x-y positions are Delaunay
   triangulated (points with a non-finite x or y and near-duplicates are left out) and every cell whose centre a
   slightly enlarged triangle covers receives the triangle's interpolated height and its random id; a cell several
   triangles cover takes all its values from the lowest-numbered one, other cells keep theirs. With all three
   attribute grids, each triangle first picks one triple from them and is painted flat into them; with any of
   them null, none is touched. Only width, height and point_count are read. Returns RUN_FINISHED,
   RUN_OUT_OF_DEVICE_MEMORY (also for a negative point_count) or RUN_FAILED, never RUN_CANCELLED; refuses with
   RUN_FAILED and an error text a missing queue, heights, triangle_ids, parameters or callbacks, a width or
   height below 1, or no points for a positive point_count; fewer than three usable points or only collinear
   ones fail with "Error: not triangulation". */
PELORIN_API RunStatus MeshRasterizer_RenderPointCloud(PelorinQueue* queue, const float* points, float* heights,
                                                      float* triangle_ids, float* attribute_a, float* attribute_b,
                                                      float* attribute_c, const MeshParameters* parameters,
                                                      const Callbacks* callbacks);

#ifdef __cplusplus
}
#endif

#endif
