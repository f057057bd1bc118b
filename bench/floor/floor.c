/* The floor: what an SDL2 + GL ES 3.0 program (through libepoxy, as the game)
 * costs with nothing of a game in it.
 *   floor clear          open a 540x960 window, clear, swap once, exit: the
 *                        start-up floor (time the whole process)
 *   floor cubes N        300 lit cubes of one shared material in one
 *                        instanced draw, N frames: the frame floor
 *   floor clear-frames N only the clear and the swap, N frames
 * The frame modes print one line per frame, "FRAME SECONDS", timed from the
 * frame's start until the swap has returned and the rasteriser has finished
 * (glFinish), as the game's --frame-times measures its "time to present". */
#include <SDL.h>
#include <epoxy/gl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Opens a window with a GL ES 3.0 context and runs in it the mode named by the first argument.
   main checks the arguments before it touches SDL, so a bad command line returns 2 with no window
   opened, while a failed SDL start or context returns 1. Cubes sets up its program, buffers and
   uniforms once and leaves them bound, so its frame loop just rewrites the instance data and
   draws; ClearFrames has the same loop without that work. The GL calls depend on the context that
   main has made current, and the window, viewport, aspect ratio and instance arrays take their
   sizes from these constants. */
enum { kWidth = 540, kHeight = 960, kCubes = 300 };

/* Returns the exit status for a bad command line, so main can return the call itself. */
static int Usage(void) {
    fprintf(stderr, "floor: usage: floor clear | floor cubes FRAMES | floor clear-frames FRAMES\n");
    return 2;
}

/* Seconds from an arbitrary start, so a single value means nothing and callers subtract two of
   them. */
static double Now(void) {
    return (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
}

/* The mesh reaches from -1 to 1, so the 0.35 scale gives edges of 0.7 on a grid with a spacing of
   1. A cube turned by 45 degrees reaches 0.35 * 1.414 = 0.495 sideways, so neighbours never touch.
   The normal needs the turn alone, because the scale is uniform. */
static const char* kVertex =
    "#version 300 es\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec3 normal;\n"
    "layout(location = 2) in vec4 offset;\n" /* xyz place, w turn */
    "uniform mat4 viewProjection;\n"
    "out vec3 vNormal;\n"
    "void main() {\n"
    "  float c = cos(offset.w), s = sin(offset.w);\n"
    "  mat3 turn = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);\n"
    "  vNormal = turn * normal;\n"
    "  gl_Position = viewProjection * vec4(turn * position * 0.35 + offset.xyz, 1.0);\n"
    "}\n";

/* lightDirection points away from the light, hence the minus sign, and is used without
   normalising, so the caller must supply a length close to 1. Faces turned from the light keep the
   0.25 ambient part. */
static const char* kFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "layout(std140) uniform Material { vec4 color; vec4 lightDirection; };\n"
    "in vec3 vNormal;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "  float light = max(dot(normalize(vNormal), -lightDirection.xyz), 0.0);\n"
    "  fragColor = vec4(color.rgb * (0.25 + 0.75 * light), 1.0);\n"
    "}\n";

/* Ends the process with status 1 when compilation fails, so callers can attach the result without
   checking it. */
static GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, NULL);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, NULL, log);
        fprintf(stderr, "floor: shader: %s\n", log);
        exit(1);
    }
    return s;
}

/* 24 vertices (a face normal each), 36 indices. */
static void CubeMesh(float vertices[24 * 6], unsigned short indices[36]) {
    static const float normals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                        {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        const float* n = normals[f];
        /* Rotating the components of the normal gives two axes at right angles to it: {1, 0, 0}
           yields u = {0, 0, 1} and v = {0, 1, 0}. */
        float u[3] = {n[1], n[2], n[0]}, v[3] = {n[2], n[0], n[1]};
        for (int k = 0; k < 4; ++k) {
            /* k walks round the square: (-1,-1), (1,-1), (1,1), (-1,1). That order lets the
               corners 0 and 2 serve as the shared diagonal of the two triangles below. */
            float a = (k == 1 || k == 2) ? 1.0f : -1.0f, b = k >= 2 ? 1.0f : -1.0f;
            float* out = vertices + (f * 4 + k) * 6;
            for (int i = 0; i < 3; ++i) {
                out[i] = n[i] + a * u[i] + b * v[i];
                out[3 + i] = n[i];
            }
        }
        const unsigned short q[6] = {0, 1, 2, 0, 2, 3};
        /* Each face owns four vertices, so face 1 gets the indices 4, 5, 6, 4, 6, 7. */
        for (int i = 0; i < 6; ++i) indices[f * 6 + i] = (unsigned short)(f * 4 + q[i]);
    }
}

/* A perspective camera looking down -z at a 15 x 20 wall of cubes. */
static void ViewProjection(float m[16]) {
    const float fov = 1.0f, aspect = (float)kWidth / (float)kHeight, nearZ = 1.0f, farZ = 100.0f;
    const float f = 1.0f / tanf(fov / 2.0f), eye = 28.0f;
    /* Column-major, as GL expects; the entries not set below must be zero. */
    memset(m, 0, 16 * sizeof(float));
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farZ + nearZ) / (nearZ - farZ);
    m[11] = -1.0f;
    /* The camera stands at z = 28, and its translation is folded into the projection here and in
       m[15]. A point at z = 0 therefore gets w = 28, where the view is about 15.3 units high and
       8.6 wide to each side, enough for the whole wall. */
    m[14] = (2.0f * farZ * nearZ) / (nearZ - farZ) - m[10] * eye;
    m[15] = eye;
}

static int Cubes(SDL_Window* window, long frames) {
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);
    glUseProgram(program);

    float vertices[24 * 6];
    unsigned short indices[36];
    CubeMesh(vertices, indices);
    float offsets[kCubes * 4];
    for (int i = 0; i < kCubes; ++i) {
        /* Centres the wall on the origin: x runs from -7 to 7 and y from -9.5 to 9.5. The last
           cube, 299, has column 14 and row 19, so it lands at (7, 9.5). */
        offsets[i * 4 + 0] = (float)(i % 15) - 7.0f;
        offsets[i * 4 + 1] = (float)(i / 15) - 9.5f;
        offsets[i * 4 + 2] = 0.0f;
        offsets[i * 4 + 3] = 0.1f * (float)i;
    }
    GLuint vao, buffers[3];
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(3, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    /* This stays the bound array buffer from here on, and the frame loop relies on that when it
       uploads. */
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof offsets, offsets, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 0, (void*)0);
    /* Advances the attribute once per cube instead of once per vertex. */
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(2);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);

    /* The one shared material, set once in a uniform buffer. */
    const float material[8] = {0.8f, 0.45f, 0.2f, 1.0f, -0.4f, -0.7f, -0.6f, 0.0f};
    GLuint ubo;
    glGenBuffers(1, &ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof material, material, GL_STATIC_DRAW);
    /* The block and the buffer meet at binding point 0; the eight floats match the two vec4s of
       the std140 layout. */
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Material"), 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
    float vp[16];
    ViewProjection(vp);
    glUniformMatrix4fv(glGetUniformLocation(program, "viewProjection"), 1, GL_FALSE, vp);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event e;
        /* Events are drained before the clock starts, so their cost stays out of the sample. A
           quit request ends the run early with success. */
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        const double t0 = Now();
        /* The cubes turn, as a game's objects move: the instance data changes every frame. */
        for (int i = 0; i < kCubes; ++i) offsets[i * 4 + 3] += 0.02f;
        /* Writes to whatever array buffer is bound, so binding another one after the offsets would
           overwrite the wrong data. */
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof offsets, offsets);
        glClearColor(0.35f, 0.55f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElementsInstanced(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 0, kCubes);
        SDL_GL_SwapWindow(window);
        glFinish();
        /* The time is taken before printf runs, so the printing is not counted in the frame. */
        printf("%ld %.9f\n", frame, Now() - t0);
    }
    return 0;
}

/* Keeps the loop, clear and output format of Cubes, so that subtracting the two results leaves the
   cost of the cubes. */
static int ClearFrames(SDL_Window* window, long frames) {
    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        const double t0 = Now();
        glClearColor(0.35f, 0.55f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        glFinish();
        printf("%ld %.9f\n", frame, Now() - t0);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const char* mode = argv[1];
    long frames = 0;
    if (strcmp(mode, "clear") == 0) {
        if (argc != 2) return Usage();
    } else if (strcmp(mode, "cubes") == 0 || strcmp(mode, "clear-frames") == 0) {
        char* end = NULL;
        if (argc != 3) return Usage();
        frames = strtol(argv[2], &end, 10);
        /* strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
           refused. */
        if (*argv[2] == '\0' || *end != '\0' || frames < 1) {
            fprintf(stderr, "floor: %s: FRAMES must be a whole number of at least 1, not '%s'\n",
                    mode, argv[2]);
            return 2;
        }
    } else {
        fprintf(stderr, "floor: unknown mode '%s' (clear, cubes or clear-frames)\n", mode);
        return 2;
    }

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "floor: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    /* SDL reads these attributes when it creates the window and the context, so they must be set
       before both. */
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    /* A failed window also leaves the context null, so one check covers both failures. */
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "floor: no GL ES 3.0 window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0); /* never wait for a display: the frame's own cost */
    glViewport(0, 0, kWidth, kHeight);

    int status = 0;
    if (strcmp(mode, "clear") == 0) {
        glClearColor(0.35f, 0.55f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        glFinish(); /* presented, as the game's first frame */
    } else if (strcmp(mode, "cubes") == 0) {
        status = Cubes(window, frames);
    } else {
        status = ClearFrames(window, frames);
    }
    /* Torn down in reverse order of creation; the GL objects made by Cubes go with the context. */
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
