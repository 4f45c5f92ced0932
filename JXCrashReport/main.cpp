#include <QApplication>

int main(int argc, char **argv)
{
    // The remover's own launch sequence comes with the remover; until then it starts and quits.
    QApplication app(argc, argv);
    return 0;
}
