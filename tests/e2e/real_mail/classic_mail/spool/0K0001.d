Content-Type: multipart/mixed; boundary="===============3631812512396177649=="
MIME-Version: 1.0
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm01] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============3631812512396177649==
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

Hello,
the files are attached.

--===============3631812512396177649==
Content-Type: application/pdf; Name="a.pdf"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="a.pdf"

4f97YtfpzwGauDmu88QM8ZIjHLp88fDfBS/FZ02Uqe69dQ8rmh2NsIulHgVCd/GnPn0+SufBnTqB
az0KAXk1oTACvyJeANcdqzpJirj6ra3pxfV7rWLYu+eeOdmnX17YVMTOH4kD/YiUPWsTe4g/cyML
ZCFWFtqnxSOIaUYHHfGcDJwjElQpV9eCj8a4+knHD2UmlQQeMBCUAaz/SKzWEn2IUkiYe/GYEIm5
9Px3VUJV9M5Upx/T/CJltsdYsybnS7lf14wCuxMkFWFL20qbCo0RLlHVzWKDHCuGAcLoZqeOwzal
8uVe6tbaKIFhN3lDQI0opDN8MTpXfDEDZIrszVwA8wRgUEo/gGEjvfTLlDWmTBJJVPN3f0JtM/zD
wkWJAWe4rGGdGmMzkVssGvSLnD0jicwoW6VX/bqAxrM2X6CdMDaLIvcL8rOkS/Vl1i33BlvK5lCr
GjWs9W7Iw/X9/tUmT9RlaXQQwsHEs+979tOHl8aMiHYbIFbrUFq4z4dq7TiNhw/fkiUn+CVlIQdR
J59FPFJnchqMbwsbtQPsJem2ouLV+BfLoLt7PSVqarl8jprOFxeENw4aBuaZoXovO2vpv5GVtOoY
GVleHtIgjgqfDQTNtNLJUGD9ZyeGv4pG9rz3/L6AM0SaHs22MmSia/g3XP/MZg6OvRAam8V7h2vy
k/6eXyITt5x4aXu1NqbCZn3L6b2MktGCsFbGNehgoz0jYgQs4n7Kq+mxbsinupBCJuqjJNM7D8cl
NN91gv0ODRBdie0kwmrNpDxKaox+us7BucMkWE2MUNBvJv7K4Bbag8QGJ7kU3n8phdPR4dPAM3qt
KI3KFOrf8sYoEoRU/ts7PzgyEEl4ydlYpt5NsbujvrFuBat7HJqbR56Mbm2KO9we16aa23DmI6kE
CFIS5oW2hADHkkvQ15I0uA==

--===============3631812512396177649==--
