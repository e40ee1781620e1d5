/* The interface between the host program and the application library.
 *
 * Plain C types only: the host and the library may come from different
 * compilers (a MinGW host with an MSVC-built library, for example). Strings
 * are UTF-8 and stay owned by the side that passes them. Every call is made
 * on the thread that created the engine, and every callback arrives there.
 *
 * The library exports korvala_engine_api(); the host asks it for the table
 * of the version it was built with. */
#ifndef KORVALA_ENGINE_H
#define KORVALA_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVALA_ENGINE_API_VERSION 1u
#define KORVALA_ENGINE_API_SYMBOL "korvala_engine_api"

typedef struct KorvalaEngine KorvalaEngine;
typedef struct KorvalaViewController KorvalaViewController;
typedef struct KorvalaView KorvalaView;
typedef struct KorvalaPluginRegistrar KorvalaPluginRegistrar;

/* An HWND on Windows, an X11 window id elsewhere; 0 for none. */
typedef uintptr_t KorvalaNativeWindow;
/* An HMONITOR on Windows; 0 for the primary monitor. */
typedef uintptr_t KorvalaNativeMonitor;

typedef void (*KorvalaCallback)(void* user_data);
typedef void (*KorvalaMessageCallback)(void* user_data, const char* message);

/* What the application may ask of the host at any time after create_engine. */
typedef struct {
    void* user_data;
    /* The user chose to leave (the exit dialogs): the host closes its window,
     * which ends the program with code 0. */
    KorvalaCallback close_window;
    /* The entry could not build the interface; the message says why. The host
     * reports it and ends with code 1. */
    KorvalaMessageCallback entry_failed;
} KorvalaHostCallbacks;

/* The engine project: paths are absolute, the arguments those of the command
 * line after the program path, in order. */
typedef struct {
    size_t struct_size;
    const char* assets_path;
    const char* icu_data_path;
    const char* application_library_path;
    const char* entry_point; /* NULL: the library's default entry */
    int argument_count;
    const char* const* arguments;
    KorvalaHostCallbacks host;
} KorvalaEngineProperties;

typedef struct {
    size_t struct_size;
    uint32_t version;

    /* NULL on failure. The engine belongs to the caller until it is handed
     * to create_view_controller. */
    KorvalaEngine* (*create_engine)(const KorvalaEngineProperties* properties);
    void (*destroy_engine)(KorvalaEngine* engine);

    /* Takes the engine over (also when it fails, NULL then) and runs the
     * entry in a view of width × height physical pixels. parent, when not 0,
     * is the host window the view is made a child of. */
    KorvalaViewController* (*create_view_controller)(int width, int height, KorvalaEngine* engine,
                                                     KorvalaNativeWindow parent);
    /* Releases the view and its engine. */
    void (*destroy_view_controller)(KorvalaViewController* controller);
    KorvalaEngine* (*view_controller_get_engine)(KorvalaViewController* controller);
    KorvalaView* (*view_controller_get_view)(KorvalaViewController* controller);
    KorvalaNativeWindow (*view_get_native_window)(KorvalaView* view);

    /* The registrar of a native plug-in, by its registration name; the
     * registrar lives as long as the engine. */
    KorvalaPluginRegistrar* (*get_plugin_registrar)(KorvalaEngine* engine, const char* plugin_name);
    /* Enables a plug-in the library carries itself (the video player's
     * libraries and its video output). */
    void (*register_builtin_plugin)(KorvalaPluginRegistrar* registrar);

    /* callback runs once, after the next frame of the interface is drawn. */
    void (*set_next_frame_callback)(KorvalaEngine* engine, KorvalaCallback callback, void* user_data);
    void (*force_redraw)(KorvalaViewController* controller);
    /* Offers a message of the host's top-level window; non-zero when the
     * engine handled it, with *result the message's result. */
    int (*handle_top_level_window_message)(KorvalaViewController* controller, KorvalaNativeWindow window,
                                           uint32_t message, uintptr_t wparam, intptr_t lparam,
                                           intptr_t* result);
    void (*reload_system_fonts)(KorvalaEngine* engine);
    uint32_t (*get_dpi_for_monitor)(KorvalaNativeMonitor monitor);
    /* After the host attached a console: the library's own standard streams
     * follow it. */
    void (*resync_output_streams)(void);
} KorvalaEngineApi;

/* NULL when the library cannot serve that version. */
typedef const KorvalaEngineApi* (*KorvalaEngineApiFunction)(uint32_t version);

#ifdef __cplusplus
}
#endif

#endif
