// lunvik's cube scenes: the unit cube, the random swarm in display list 3, the nested stack.
#pragma once

void genbox();           // the unit cube centred on the origin, as two triangle fans
void cube(double, int);  // the swarm of black cube pairs behind the figures
void cube2(double t, int);  // ten nested translucent cubes fading in and coming closer
