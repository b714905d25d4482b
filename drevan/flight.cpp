// drevan's flight: the camera on the centre line, the bars, the craft's levels and the sky.
#include "drevan.h"
#include <cmath>

// 64 bits wide, so that the counter and the row sums taken from it never overflow: a
// 32-bit count would pass its top after 2^31 frames (414 days at 60 Hz) and index the
// terrain ring with a negative row.
int64_t n = 0;                            // frame counter; also the terrain row at the camera
int64_t E = 0;                            // frame at which the current bar is reached; 0: none
int a = 0;                                // flight level of the current bar, 0..2
double L = 0, L_to = 0, L_from = 0;       // the craft's level now, at the end and start of its glide
double H[50];                             // the craft's heights, read by the camera 49 frames later

// A level flies over the column 5 - L of the valley's cross-section: 3.19921875, 5.25
// and 7.32421875 for levels 0, 1 and 2.
double h(double L) { return z(5 - L); }

void start()
{
    glEnable(GL_DEPTH_TEST);
    m();
    waves();
    ring();
    takeoff();
}

void takeoff()
{
    n = E = a = 0;
    L = L_to = L_from = 0;
    for (double &v : H)
        v = h(0);
}

// A bar is reached 450 frames after it is set and the next is set 101 frames after
// that: one every 551 frames.
void schedule()
{
    if (n > E + 100)
        E = 0;
    if (E == 0) {
        E = n + 450;
        a = r15() % 3;
    }
}

// The camera stands over the centre line ten rows ahead, at the craft's height of 49
// frames ago, turned and banked with the valley's course at row n.
void camera()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 5, 1000);
    glRotated(90, -1, 0, 0);  // world z up, world y forward
    double d = cx(n + 1) - cx(n);
    glRotated(std::atan2(d, 1.0) * 180 / 3.14, 0, 0, 1);
    glRotated(d * 100, 0, 1, 0);
    glTranslated(-cx(n + 10), 0, -H[n % 50]);
    glMatrixMode(GL_MODELVIEW);
}

// 150 frames before a bar a craft at its level picks another level and glides there,
// easing in and out, over the next 149 frames; it lands on it exactly at the bar.
void level()
{
    if (n <= E) {
        if (n + 150 == E && std::fabs(L - a) < 0.5) {
            do
                L_to = r15() % 3;
            while (L_to == a);
            L_from = L;
        } else if (n == E) {
            L_from = L_to;
            L = L_to;
        } else {
            double f = (E - n) / 150.0;
            if (f < 1)
                L = L_from + (L_to - L_from) * std::cos(1.57 * f) * std::cos(1.57 * f);
        }
    }
    H[(n + 49) % 50] = h(L);
}

// 8 units ahead over row n + 20, nose up while climbing, yawed and banked with the
// course 32 units ahead.
void craft()
{
    glLoadIdentity();
    glTranslated(cx(n + 20), 8, h(L) - 0.1);
    glRotated((L_to - L) * 10 + 5, 1, 0, 0);
    double d = cx(n + 65) - cx(n + 64);
    glRotated(-std::atan2(d, 1.0) * 180 / 3.14, 0, 0, 1);
    glRotated(d * 300, 0, 1, 0);
    glCallList(l);
}

// Upper edge from column 5 - a to 11 + a, lower edge one column further in.
void bar()
{
    if (E == 0 || E - n <= 0 || E - n > 399)
        return;
    int t = E % 400;
    glBegin(GL_TRIANGLES);
    glColor3d(0.3, 0.3, 0.3);
    glVertex3dv(vx(t, 5 - a));
    glVertex3dv(vx(t, 6 - a));
    glVertex3dv(vx(t, 11 + a));
    glVertex3dv(vx(t, 11 + a));
    glVertex3dv(vx(t, 10 + a));
    glVertex3dv(vx(t, 5 - a));
    glEnd();
}

void sky()
{
    static const double S[6][4] = {  // height, then red, green, blue, from the bottom up
        {-5, 0.91, 0.4, 0.07}, {0, 0.95, 0.71, 0.32}, {3, 0.8, 0.71, 0.55},
        {8, 0.2, 0.44, 0.76},  {12, 0.07, 0.23, 0.54}, {100, 0.0, 0.0, 0.1},
    };
    glLoadIdentity();
    glBegin(GL_QUAD_STRIP);
    for (const double *s : S) {
        glColor3d(s[1], s[2], s[3]);
        glVertex3d(100, 200, s[0]);
        glVertex3d(-100, 200, s[0]);
    }
    glEnd();
}

void frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    schedule();
    camera();
    level();
    craft();
    valley(n);   // leaves the terrain's frame for the bar
    recycle(n);
    bar();
    n++;
    sky();
}
