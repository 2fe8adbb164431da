From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm04] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============7041470145553555086==

Hello,
the files are attached.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: quarterly financial report for the board of direct
 
begin 644 quarterl
M[*U&"]SDIJ$H"DWKMQ!<5&_D=1D80PC<B-A?29+KS3SHF=H5:W10JM`]-0H`
MC2Z+A=E!8!X=UDNC6J"L(TO\!T<GD\\6#%L=="\XF`,Z^[EF,F73D0!7+B#_
M"4*N'(JB=SJM'NQZ1X#YSFS+X@X>='TVWM*1V471X_ST;LO`;852Z2XG12GN
MK;);#7'G5`BF-3L9G&O+.I`5&`1I]R4-.86Y$6E)K\LA!FFRH[6*'$6%KNC0
MM">!DIMD:7K+D9OLBP2*4XS:EC\Z`0(/'DV2A#H,U);G2VPWPUJT)QG?*3C@
M`=!0L/4Z#<;/.`QE5XWE<,4Y.ZELZFH`0AK"]V2?/S*&MT'O%&X%@-K6ZQPE
MKF]>J`TK5TJ<T29';I&;0^U<)()'`TG76S?0H)VPA[PBF/=88/_&I/!?^0-3
MD6$J+]8.MI"4>QC4Z:0.(X*>U>>A'^_7@*@"AUB&D*^'G3:U)\C7=HG457K&
MV`5BRT=9[)CBRL$'7AY7_I\_#<6C/A<^0_0$QE2L?WGS-0A_@WYW@UV>$_PZ
M$U%</QJ^^ZFH:%65OBDI)LW14M%G,BG*7[5*7U17&=YMO4M[S[A=5`'"N[33
M9HHOR-FY<64(T4]<2E:6K=S1\FXD\`%2%@L/@EN@P2JCS5F3[Z-D#JQ6F(C$
M""<"Y)V65&3\=<$OA$EULQ9@BY,]7TJ:%(GW^TE#3BR/&-WM@/UAW/0+T$X/
M%>%O9=-E^B#BLR2'*#.-%0U&D6N-A([&[X"1I-%6";]G?T;%I9W=4SC)X9WR
/)L`)[WS;-L>S#\TRP^`F
`
end
