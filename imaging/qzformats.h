// The register functions of the built-in file formats, in probe order.
#ifndef QZFORMATS_H
#define QZFORMATS_H

void qzFormatRegisterTIFF();
void qzFormatRegisterJPEG();
void qzFormatRegisterPNG();
void qzFormatRegisterGIF();
void qzFormatRegisterBMP();
void qzFormatRegisterRAS();
void qzFormatRegisterLED();
void qzFormatRegisterSGI();
void qzFormatRegisterPCX();
void qzFormatRegisterTGA();
void qzFormatRegisterPNM();
void qzFormatRegisterICO();
void qzFormatRegisterKRN();

#endif
