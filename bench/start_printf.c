/* The yardstick of zostart's bench: the placement listing written the plain
 * way, one record read and one printf call a line, as a C program does it.
 * start_printf FILE.fin prints what zostart prints for it. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

static float start_rotation(float a, float b) {
    const double two_pi = 6.283185307179586;
    float len = (float)sqrt((double)a * a + (double)b * b);
    if ((double)len < 0.1) return -10.0f;
    double ac = acos(a / len);
    float angle = (float)(b < 0 ? ac : two_pi - ac);
    double whole;
    return (float)modf(angle / two_pi + 0.25, &whole);
}

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        perror("Cannot open fin file");
        return 1;
    }
    uint32_t count = 0;
    if (fread(&count, 4, 1, f) != 1) return 1;
    unsigned char record[72];
    for (uint32_t i = 0; i < count; ++i) {
        if (fread(record, 72, 1, f) != 1) return 1;
        char name[25];
        memcpy(name, record, 24);
        name[24] = 0;
        float p[3], r6, r8;
        memcpy(p, record + 24, 12);
        memcpy(&r6, record + 60, 4);
        memcpy(&r8, record + 68, 4);
        if (strcasecmp(name, "startpos") != 0) {
            printf("%8s.prm at X %g, Y %g, Z %g\n", name, p[0], p[1], p[2]);
        } else {
            printf("-----------------\nStartpos instance:\n");
            printf("STARTPOS        %g %g %g\n", p[0], p[1], p[2]);
            float rot = start_rotation(r6, r8);
            if (rot < -1)
                printf("(rotation unknown: Instance points up- or downwards!)\n");
            else
                printf("STARTROT        %4.2f\n", rot);
            printf("-----------------\n");
        }
    }
    fclose(f);
    return 0;
}
