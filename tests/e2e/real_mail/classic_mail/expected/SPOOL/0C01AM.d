From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm08] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============2350693589969375978==

Hello,
the files are attached.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: form.pdf                                          
 
begin 644 form.pdf
MI.T[%[97UPIT8Y37)GSZ??D\MYD-@%KLN?)N-OT"8@=ZKYG'A5(F_DDW.)@I
M4?OY7I[ZTRX-\4)@[)R<<-65/&O,)[F4+*X%EG!IQ@MHES\W[1=8".N+I$H;
MCA@8266_%%?6Y>AZNB'V)Q`>[.H?&JC^BX[,HG*]AB3&_3[=K^78E[I9[K1Q
MDFFL[4(F1326$PGH8?LEGW$4P\,S%[8I?F^']K_S_^\:>S103";N^O`4][T2
M,/I0=#"R;YB0F0AT&I1:0C3V$YP%`],MA_%='NYZ3`0Q<E7I1SB^UB.;/O4V
M3[)@H:4=SF-?EYE2H*\CN4\.>SW%8(-KJXC>>-T%7S^K.Q%27V*@"`1*HJHH
MD?R(NVC4CX6L>ZSB,$B,YU^L=;H&;S*EFL;'A"E67*+<H>TRZE)ZC50-:(8$
M\C%8DM#KE(4Z]VV5+."8X;RM/C#?1H=2"YX=8Z,JJQ/("M6P(#)XEQ3B?#2M
M'$P3RKY2\A?TZMH0ERN79[C6(#<'V$U"]R6(0V#-)\E)11)(_E1&?7%7XL;Z
M=-:\/ZLK@83;SA)%;+@+"N&`Z.2YPRZ];"_E:_A!:W)NN:<L6^JUV@R)RP'0
M`J02&TP(Y+#C>G&]#83=%KS.W7=C^0@L0_(VMA((R`,1\VP+054]T-+]M&YC
%(V+C5^L`
`
end
