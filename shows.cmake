# The shows of the pack, in play order: show(NAME [paced] LIBS...). The desktop build and
# the web build each define show() and read this one table.
#    name     paced  libraries beyond SDL
show(pellam   paced)
show(quintar)
show(orrimar         OpenGL::GL OpenGL::GLU)
show(vistel          OpenGL::GL)
show(drevan   paced  OpenGL::GL)
show(tolvane  paced  OpenGL::GL OpenGL::GLU)
show(ambrell)
show(lunvik   paced  OpenGL::GL OpenGL::GLU)
show(sornel          OpenGL::GL OpenGL::GLU)
show(hallek   paced)
