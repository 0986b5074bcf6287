#pragma once

class VyApplication;

// What the signing library adds to the program: the stamp tool (tool 30)
// of every document view, the add-sign command 204400 and the
// application's stamp templates. Called
// once at start-up, with the application made and before the first view.
class VySigning
{
public:
    static void install(VyApplication *p_application);
};
