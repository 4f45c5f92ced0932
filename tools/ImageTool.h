#pragma once

#include <QGuiApplication>
#include <QString>

#include <cstdio>

// main() of an image-drawing tool: an offscreen application and one argument, the folder the
// images go into. `draw` gets that folder with a trailing "/" and answers whether every image was
// written.
#define DOVREL_IMAGE_TOOL_MAIN(toolName, draw)                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QGuiApplication app(argc, argv);                                                           \
        if (argc != 2) {                                                                           \
            std::fprintf(stderr, "usage: " toolName " FOLDER\n");                                  \
            return 2;                                                                              \
        }                                                                                          \
        return draw(QString::fromLocal8Bit(argv[1]) + QLatin1Char('/')) ? 0 : 1;                   \
    }
